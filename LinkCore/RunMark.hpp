#pragma once
// The session host's mark of its own run in the remote folder ("run-mark.json"): this
// boot's id, "running" while it runs, "stopped" when it ends, "shutdown" when the system
// announced a shutdown. A start that finds another boot's mark still "running" counts one
// unexpected shutdown (power lost, a crash, a reset). A host that crashed before a clean
// reboot counts as one too.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace RunMark {

struct Mark {
    std::string bootID;
    std::string state;  // "running", "stopped" or "shutdown"
    std::uint64_t unexpected = 0;

    bool operator==(const Mark&) const = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("bootID", self.bootID)("state", self.state)("unexpected", self.unexpected);
    }
};

// This boot's id (/proc/sys/kernel/random/boot_id); empty when it cannot be read.
std::string bootID(const std::filesystem::path& proc = "/proc");

// Marks the run started in this boot, counting the unexpected end of an earlier boot's run.
// Returns the mark found before, when there was one.
std::optional<Mark> start(const std::filesystem::path& folder, const std::string& bootID);
// Marks the run ended ("stopped", unless the shutdown is marked already) or the system
// going down ("shutdown").
void stop(const std::filesystem::path& folder);
void shutdown(const std::filesystem::path& folder);
// The count of unexpected ends; nothing before the first start.
std::optional<std::uint64_t> unsafeShutdowns(const std::filesystem::path& folder);

}  // namespace RunMark
