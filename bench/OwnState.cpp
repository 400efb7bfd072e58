// Every benchmark program runs in a home of its own: before main starts, HOME, the XDG
// data, configuration, cache and state folders and the data directory are pointed at a
// fresh folder under $TMPDIR (or /tmp), for this process and every program it starts. So
// no benchmark reads or writes the store, settings or caches of the account that runs it,
// whatever it reaches first. The folder goes with everything in it when the program ends;
// it is made before any other object of the program (its initialisation comes first), so
// it is removed after all of them.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchtools {
namespace {

class OwnState {
public:
    OwnState() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tavrin-bench-home-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
        ::setenv("HOME", folder_.c_str(), 1);
        for (const auto& [name, sub] : {std::pair{"XDG_DATA_HOME", ".local/share"}, std::pair{"XDG_CONFIG_HOME", ".config"},
                                        std::pair{"XDG_CACHE_HOME", ".cache"}, std::pair{"XDG_STATE_HOME", ".local/state"},
                                        std::pair{"TAVVAN_STORE_DIR", "store"}}) {
            std::filesystem::create_directories(folder_ / sub);
            ::setenv(name, (folder_ / sub).c_str(), 1);
        }
    }
    ~OwnState() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    OwnState(const OwnState&) = delete;
    OwnState& operator=(const OwnState&) = delete;

private:
    std::filesystem::path folder_;
};

[[maybe_unused]] const OwnState ownState __attribute__((init_priority(101)));

}  // namespace
}  // namespace benchtools
