/*
 * Holds the table of dynamic targets and looks rows up by id. A row carries its texts in English
 * and Russian, the way its paths are removed, whether it is recommended and the program names that
 * hold it back. Its folder list stays empty because finders supply the paths at preview time.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include <stdexcept>
#include <vector>

namespace Cleanup {

namespace {

// makeTargets copies this set into the table, so the first lookup must come after this file's
// globals are initialised.
const std::set<std::string> simulatorBusyNames{"Simulator", "launchd_sim", "simctl"};

// The ids are matched as plain text in dynamicItems and removeDynamic, so renaming one here means
// renaming it there too. The texts also repeat limits that finders apply: "two newest versions per
// platform" mirrors the count in oldDeviceSupport, and a change to one needs the other.
std::vector<Target> makeTargets() {
    return {
        {"temp-files", "Temporary files older than 3 days", "Временные файлы старше 3 дней", {}, Removal::delete_,
         "nothing: apps make new ones when needed", "ничего: программы создадут новые, когда понадобится", true, {}},
        {"old-logs", "Logs and crash reports older than 30 days", "Журналы и отчёты о сбоях старше 30 дней", {},
         Removal::delete_, "nothing: only old records go", "ничего: уходят только старые записи", true, {}},
        {"partial-downloads", "Unfinished downloads (older than a day)", "Недокачанные загрузки (старше суток)", {},
         Removal::trash, "moved to the Trash; start the download again if needed",
         "уйдут в Корзину; при необходимости скачайте заново", true, {}},
        {"homebrew-old", "Old Homebrew versions and downloads (brew cleanup)",
         "Старые версии и загрузки Homebrew (brew cleanup)", {}, Removal::command, "the current versions stay",
         "текущие версии остаются", true, {"brew"}},
        {"device-support", "Device symbols of old iOS / watchOS versions",
         "Символы устройств старых версий iOS / watchOS", {}, Removal::delete_,
         "the two newest versions per platform stay; older ones are copied again if such a device connects",
         "две новейшие версии на платформу остаются; старые скопируются снова, если подключить такое устройство",
         true, {"Xcode"}},
        {"old-simulator-runtimes", "Old simulator runtimes (iOS, watchOS…)", "Старые среды симуляторов (iOS, watchOS…)",
         {}, Removal::command, "download again in Xcode → Settings → Components if needed",
         "при необходимости скачайте снова в Xcode → Settings → Components", false, simulatorBusyNames},
        {"old-app-versions", "Older copies of installed apps", "Старые копии установленных программ", {},
         Removal::trash, "moved to the Trash; the newest copy stays", "уйдут в Корзину; новейшая копия остаётся",
         false, {}},
        {"old-tool-versions", "Old versions kept by tools and apps (e.g. Claude Code)",
         "Старые версии, которые хранят программы (например, Claude Code)", {}, Removal::delete_,
         "the newest version and any version in use stay", "новейшая версия и те, что сейчас работают, остаются",
         false, {}},
        {"simulator-images-installed", "Downloaded simulator images, already installed: ",
         "Скачанные образы симулятора, уже установлены: ", {}, Removal::admin,
         "already installed: the runtime keeps its own copy; the Mac asks for your password",
         "уже установлены: у среды своя копия; Mac спросит пароль", false, {"xcodebuild"}},
        {"simulator-images-spare", "Downloaded simulator images, not installed: ",
         "Скачанные образы симулятора, не установлены: ", {}, Removal::admin,
         "not installed: download again in Xcode → Settings → Components; the Mac asks for your password",
         "не установлены, можно скачать снова в Xcode → Settings → Components; Mac спросит пароль", false,
         {"xcodebuild"}},
    };
}

}  // namespace

// Returns the row whose id matches exactly. The table is built once, on the first call, and lives
// until the program ends, so callers may keep the reference.
const Target& dynamicTarget(std::string_view id) {
    static const std::vector<Target> targets = makeTargets();
    for (const Target& target : targets)
        if (target.id == id) return target;
    // An unknown id is a programming error, not an empty result, hence the exception.
    throw std::out_of_range("no dynamic cleanup target " + std::string(id));
}

}  // namespace Cleanup
