#pragma once
// The uninstaller's demonstration outcome: "Cleaner" removed with 20 files, 486 MB freed,
// and two files of its sandbox folders it could not remove, with the message that says so.

#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <string>
#include <vector>

namespace Render {

// The two protected files left in `home`'s sandbox folder: its file-manager extension's
// and its team's shared folder.
std::vector<Uninstall::Failure> uninstallDemoFailures(const std::string& home);

// "«Cleaner» удалена вместе с файлами: 20. Освобождено 486 МБ. Не удалось удалить: 2 — …"
std::string uninstallDemoMessage(AppLanguage language);

// The reasons the assistant gives for its cleanup and uninstall proposals.
std::string cleanupDemoReason(AppLanguage language);
std::string uninstallDemoReason(AppLanguage language);

}  // namespace Render
