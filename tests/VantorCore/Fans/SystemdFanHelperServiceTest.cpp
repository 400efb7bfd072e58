// Which helper program the application installs: the one beside it, else the one its
// build folder made; and when the helper's state is asked of systemctl.

#include "VantorCore/Fans/SystemdFanHelperService.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace systemdFanHelperServiceTest {
namespace {

namespace fs = std::filesystem;

TEST(SystemdFanHelperService, TheHelperBesideTheApplicationElseTheBuildFoldersOwn) {
    struct Case {
        const char* name;
        bool beside, built;
        const char* found;  // relative to the folder
    };
    const Case cases[] = {
        {"installed copy", true, false, "app/tavrin-kelvane-helper"},
        {"beside wins over the build's", true, true, "app/tavrin-kelvane-helper"},
        {"build folder", false, true, "helper/tavrin-kelvane-helper"},
        {"neither: named beside", false, false, "app/tavrin-kelvane-helper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        fs::create_directories(folder / "app");
        fs::create_directories(folder / "helper");
        if (c.beside) std::ofstream(folder / "app/tavrin-kelvane-helper") << "#!/bin/sh\n";
        if (c.built) std::ofstream(folder / "helper/tavrin-kelvane-helper") << "#!/bin/sh\n";
        EXPECT_EQ(SystemdFanHelperService::helperFor(folder / "app/tavrin-kelvane"), folder / c.found);
    }
}

// The system's systemctl is not started while no unit folder holds the socket unit; with
// the unit there (a file or a link, masked or not) or with another systemctl it is asked.
TEST(SystemdFanHelperService, TheSystemsSystemctlIsAskedOnlyWhenTheUnitIsInAUnitFolder) {
    struct Case {
        const char* name;
        const char* unitAt;  // "" none, "file", "link to nowhere"
        bool systemOwn;
        bool asked;
        FanHelperService::Status status;
    };
    const Case cases[] = {
        {"no unit file", "", true, false, FanHelperService::Status::notRegistered},
        {"unit file in the second folder", "file", true, true, FanHelperService::Status::enabled},
        {"masked: a link to nowhere", "link to nowhere", true, true, FanHelperService::Status::enabled},
        {"another systemctl, no unit file", "", false, true, FanHelperService::Status::enabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const fs::path systemctl = folder / "systemctl";
        std::ofstream(systemctl) << "#!/bin/sh\necho \"$@\" >> " << (folder / "asked").string() << "\necho enabled\n";
        fs::permissions(systemctl, fs::perms::owner_all);
        fs::create_directories(folder / "units-a");
        fs::create_directories(folder / "units-b");
        SystemdFanHelperService::Paths paths;
        paths.systemctl = systemctl.string();
        paths.unitFolders = {folder / "units-a", folder / "units-b", folder / "missing"};
        paths.systemSystemctls = {c.systemOwn ? systemctl.string() : "/usr/bin/systemctl"};
        const fs::path unit = folder / "units-b" / paths.socketUnit;
        if (std::string(c.unitAt) == "file") std::ofstream(unit) << "[Socket]\n";
        if (std::string(c.unitAt) == "link to nowhere") fs::create_symlink(folder / "nowhere", unit);
        SystemdFanHelperService service(paths);
        EXPECT_EQ(service.status(), c.status);
        EXPECT_EQ(fs::exists(folder / "asked"), c.asked);
    }
}

}  // namespace
}  // namespace systemdFanHelperServiceTest
