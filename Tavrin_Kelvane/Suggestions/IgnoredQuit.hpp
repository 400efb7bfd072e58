#pragma once
// An app that was asked to quit and still ran when its time to quit was up.

#include <cstdint>
#include <optional>
#include <string>

struct IgnoredQuit {
    std::string name;  // as the owner saw it
    std::string bundlePath;
    std::optional<std::string> bundleID;
    std::int32_t pid = 0;  // the process that was asked to quit
    // The process's start ticks when it was asked: another process that takes the pid
    // later is not this one.
    std::uint64_t startTicks = 0;
    std::string detail;  // logged with the entry: the suggestion's reason, or empty

    friend bool operator==(const IgnoredQuit&, const IgnoredQuit&) = default;
};
