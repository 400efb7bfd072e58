#pragma once
// The files with more names than one among the places the file tools refuse, by device and
// inode: a name of such a file anywhere else is the same file, and is judged as the place
// it is kept in. The places are looked through once, on the first question, breadth first
// and for at most `lookLimit` entries, so the stores near the top (~/.netrc, ~/.ssh/id_*,
// ~/.config/gh/hosts.yml) are always among them. Safe from any thread.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class LinkedStores {
public:
    static constexpr std::size_t lookLimit = 100'000;

    // The places: `roots` whole (folders or files), and of the folder `dotsOf` its entries
    // whose names begin with ".".
    LinkedStores(std::vector<std::string> roots, std::string dotsOf);

    // A name, among the places, of the file with this device and inode for which `kept`
    // is true; nothing when none was met. `kept` is asked on the first question only.
    std::optional<std::string> nameOf(dev_t device, ino_t inode, const std::function<bool(const std::string&)>& kept);

private:
    void look(const std::function<bool(const std::string&)>& kept);

    std::vector<std::string> roots_;
    std::string dotsOf_;
    std::once_flag looked_;
    std::map<std::pair<dev_t, ino_t>, std::string> names_;
};
