#pragma once
// The installed application of each running process, decided once per process. The
// catalogue answers executable paths from its own cache, but for a path that lies in no
// install root it tries the process's Flatpak instance file on every question, and a
// sampler asks about every process and its ancestors on every tick. Here each process
// is asked about once: a process is its pid and its start ticks (field 22 of its stat),
// so a pid taken over by a new process is decided anew, and so is a process that has
// started another program since (its executable path changed). Answers are kept only
// for the processes the owner still reports alive, so the memory follows the process
// table. Used by one thread at a time (the sampler's).

#include "Platform/AppRoots.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace AppRoots {

class ProcessApps {
public:
    // The catalogue to answer from. Another catalogue than the one in use (an application
    // was installed or removed) drops every answer.
    void use(std::shared_ptr<const Catalogue> catalogue);
    const std::shared_ptr<const Catalogue>& catalogue() const { return catalogue_; }

    // Catalogue::appFor(executablePath, pid) of the process `pid` started at
    // `startTicks`, asked of the catalogue only the first time for this process and
    // path. Without a catalogue nothing belongs to an application. The answer stays
    // valid until the next call of forgetGone() or use(), or until the process is
    // decided anew. `sandboxed` false says the process is known to run outside any
    // sandbox (its pid namespace is the table's): then it is not looked for in one.
    const std::optional<App>& appOf(const std::string& executablePath, std::int32_t pid, std::uint64_t startTicks,
                                    bool sandboxed = true);

    // Forgets every process for which `alive(pid, startTicks)` is false.
    void forgetGone(const std::function<bool(std::int32_t pid, std::uint64_t startTicks)>& alive);

    // The processes decided and kept now.
    std::size_t size() const { return decided_.size(); }

private:
    // The application, when there is one, is held apart: most processes belong to none,
    // and a decision then takes no room for it.
    struct Decision {
        std::uint64_t startTicks = 0;
        std::string path;
        std::unique_ptr<const std::optional<App>> app;
    };

    std::shared_ptr<const Catalogue> catalogue_;
    std::unordered_map<std::int32_t, Decision> decided_;
};

}  // namespace AppRoots
