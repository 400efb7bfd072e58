// The start-up's part of moving a copy of the former name: the guard, the login start and
// the call that starts the move.

#include "Tavrin_Kelvane/Updates/RenameAtStart.hpp"

#include "Platform/Clock.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/LoginItem/LoginItem.hpp"
#include "VantorCore/Assistant/Integration.hpp"
#include "VantorCore/Updates/Rename.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace RenameAtStart {

namespace {

namespace fs = std::filesystem;

// The build the release's entry states, "0" when it does not.
std::string buildOf(const fs::path& folder) {
    const SelfUpdate::Product own{"", SelfUpdate::bundleID, "", std::nullopt, Rename::newAppFile};
    std::optional<DesktopEntry::Entry> entry = SelfUpdate::releaseEntry(folder.string(), own);
    const std::string build = entry ? SelfUpdate::entryValue(*entry, "X-CFBundleVersion") : std::string();
    return build.empty() ? "0" : build;
}

bool startMove(UserDefaults& defaults, const fs::path& program) {
    std::optional<fs::path> folder = SelfUpdate::installedRelease(program.string(), SelfUpdate::defaultRoots());
    if (!folder) return false;
    // The name alone rules out every ordinary start before any file is read.
    std::optional<std::string> to = Rename::destination(folder->string(), SelfUpdate::defaultRoots());
    if (!to) return false;
    const double now = Clock::secondsSince1970(Clock::now());
    const std::string build = buildOf(*folder);
    if (!Rename::due(defaults, build, now)) return false;
    try {
        defaults.set(Rename::triedKey, build);
        defaults.set(Rename::triedAtKey, now);
        if (LoginItem::status() == LoginItemStatus::enabled && LoginItem::unregister())
            defaults.set(Rename::loginItemKey, true);
        Rename::move(folder->string(), *to, ::getpid(), Integration::Places::current().linkPath, true,
                     Rename::desktopEntry(folder->parent_path().string()));
        return true;
    } catch (const DefaultsError& e) {
        std::cerr << "tavrin-kelvane: not moved to " << *to << ": " << e.what() << '\n';
    } catch (const Rename::RenameError& e) {
        std::cerr << "tavrin-kelvane: not moved to " << *to << ": " << e.what() << '\n';
    }
    return false;
}

}  // namespace

bool handOver() {
    std::optional<UserDefaults> defaults = UserDefaults::open(SelfUpdate::bundleID);
    if (!defaults) return false;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error && startMove(*defaults, program)) return true;
    // Started again by the move: the login start the copy had before goes to this program.
    if (defaults->flag(Rename::loginItemKey) == true) {
        if (!error) LoginItem::registerProgram(program);
        try {
            defaults->remove(Rename::loginItemKey);
        } catch (const DefaultsError& e) {
            std::cerr << "tavrin-kelvane: " << e.what() << '\n';
        }
    }
    return false;
}

}  // namespace RenameAtStart
