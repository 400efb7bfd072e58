#pragma once
// Tells whether the queue's history files may hold something new, at the price of one
// stat per file: a file counts as changed when it appeared, went, or was replaced or
// written (another inode, size or modification time) since the last look.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>

class HistoryWatch {
public:
    explicit HistoryWatch(std::filesystem::path dataDirectory);

    // True on the first look and whenever a file changed since the look before.
    bool changed();

private:
    struct Seen {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        bool operator==(const Seen&) const = default;
    };
    static Seen look(const std::filesystem::path& file);

    std::array<std::filesystem::path, 2> files_;
    std::array<Seen, 2> seen_{};
    bool looked_ = false;
};
