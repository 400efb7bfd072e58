#include "Platform/ProcessApps.hpp"

namespace AppRoots {

void ProcessApps::use(std::shared_ptr<const Catalogue> catalogue) {
    if (catalogue == catalogue_) return;
    // The old catalogue is held until here, so a new one can never sit at its address
    // and pass for it.
    decided_.clear();
    catalogue_ = std::move(catalogue);
}

const std::optional<App>& ProcessApps::appOf(const std::string& executablePath, std::int32_t pid,
                                             std::uint64_t startTicks, bool sandboxed) {
    static const std::optional<App> none;
    auto answer = [](const Decision& d) -> const std::optional<App>& { return d.app ? *d.app : none; };
    auto known = decided_.find(pid);
    if (known != decided_.end() && known->second.startTicks == startTicks && known->second.path == executablePath) {
        return answer(known->second);
    }
    // A process not seen before, a pid taken over by another process, or a process that
    // now runs another program.
    // A sandbox always has a pid namespace of its own; pid 0 asks the catalogue by path alone.
    std::optional<App> app = catalogue_ ? catalogue_->appFor(executablePath, sandboxed ? pid : 0) : std::nullopt;
    Decision& d = decided_[pid];
    d = Decision{startTicks, executablePath,
                 app ? std::make_unique<const std::optional<App>>(std::move(app)) : nullptr};
    return answer(d);
}

void ProcessApps::forgetGone(const std::function<bool(std::int32_t, std::uint64_t)>& alive) {
    for (auto it = decided_.begin(); it != decided_.end();) {
        it = alive(it->first, it->second.startTicks) ? std::next(it) : decided_.erase(it);
    }
}

}  // namespace AppRoots
