// Which helper program the application installs: the one beside it, else the one its
// build folder made.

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

}  // namespace
}  // namespace systemdFanHelperServiceTest
