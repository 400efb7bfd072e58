#pragma once
// The outcome lines the uninstaller window shows after an opening for a retry, a quit, a
// removal and a retry.

#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace UninstallMessages {

// An opening for a retry of `remaining` (not empty); `reachable` tells whether every
// entry can be reached now.
std::string retryOffer(const std::vector<Uninstall::Failure>& remaining, bool reachable, AppLanguage language);

// A quit after which the app still runs.
std::string notQuit(const std::string& name, bool forced, AppLanguage language);

// After a removal of the app at `appPath` named `name`: whether it was removed follows
// from `result`; `deleteNow` is the delete mode at completion, `keptCount` the failures
// worth a retry.
std::string afterUninstall(const std::string& name, const std::string& appPath, const Uninstall::Result& result,
                           bool deleteNow, std::size_t keptCount, AppLanguage language);

// After a retry that removed `removed` items of `bytes` and left `left`.
std::string afterRetry(std::size_t removed, std::int64_t bytes, std::size_t left, AppLanguage language);

}  // namespace UninstallMessages
