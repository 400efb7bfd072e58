#pragma once
// One copy of the menu-bar application per user: the first copy holds an exclusive lock
// on a lock file in the data directory for as long as it runs, with its pid written in
// the file, so a second copy can tell which process it is. The lock goes with the process,
// however it ends.

#include "Platform/FileLock.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>

class SingleInstance {
public:
    // Another copy holds the lock; its pid when the file tells it.
    struct Taken {
        std::optional<pid_t> holder;
    };

    // Takes the lock at `lockFile` for this process, or tells who holds it. Throws
    // Files::FileError when the lock file cannot be opened.
    static std::variant<SingleInstance, Taken> take(const std::filesystem::path& lockFile);

    // The line a second copy prints: "Tavrin Kelvane is already running (pid N)."
    static std::string alreadyRunning(const Taken& taken);

private:
    explicit SingleInstance(Files::FileLock lock) : lock_(std::move(lock)) {}
    Files::FileLock lock_;
};
