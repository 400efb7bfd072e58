// Finding the desktop's system monitor in fixture application folders: the preferred id
// wins over folder order, the first folder holding an id decides for it, hidden entries
// and entries that start nothing are passed over, and field codes leave the command.

#include "TestFolder.hpp"

#include "Tavrin_Kelvane/MonitorWindow/SystemMonitorLink.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace systemMonitorLinkTest {
namespace {

void entry(const std::filesystem::path& folder, const std::string& id, const std::string& body) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << id << "\n" << body;
}

TEST(SystemMonitorLink, TheFirstKnownEntryInstalledStarts) {
    TestFolder root;
    const std::vector<std::string> folders{"/home/owner/.local/share/applications", "/usr/share/applications"};
    const auto user = root / "home/owner/.local/share/applications";
    const auto system = root / "usr/share/applications";
    EXPECT_FALSE(SystemMonitorLink::command(folders, root.path()));  // none installed: nothing

    entry(system, "xfce4-taskmanager", "Exec=xfce4-taskmanager\n");
    EXPECT_EQ(SystemMonitorLink::command(folders, root.path()), (std::vector<std::string>{"xfce4-taskmanager"}));

    // A better-known id wins, and its field codes go.
    entry(system, "org.kde.plasma-systemmonitor", "Exec=plasma-systemmonitor %U --page \"Overview Page\"\n");
    EXPECT_EQ(SystemMonitorLink::command(folders, root.path()),
              (std::vector<std::string>{"plasma-systemmonitor", "--page", "Overview Page"}));

    // The user's hidden copy of an id hides the system's; an entry without Exec starts nothing.
    entry(system, "gnome-system-monitor", "Exec=gnome-system-monitor\n");
    entry(user, "gnome-system-monitor", "Hidden=true\nExec=gnome-system-monitor\n");
    entry(user, "org.gnome.SystemMonitor", "NoDisplay=false\n");
    EXPECT_EQ(SystemMonitorLink::command(folders, root.path()),
              (std::vector<std::string>{"plasma-systemmonitor", "--page", "Overview Page"}));
}

}  // namespace
}  // namespace systemMonitorLinkTest
