/*
 * Fills a bin folder in a temporary root for each case and checks which shell JobShell::path
 * picks; the answer is the path within the root, such as /bin/zsh, without the root in front.
 */
#include "Platform/JobShell.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(JobShell, TakesZshThenBashThenSh) {
    struct Case {
        std::vector<std::string> executable;
        std::vector<std::string> plain;
        std::string shell;
    };
    // The last case has an empty bin folder and still expects /bin/sh, so a result does not prove
    // that the file exists.
    const Case cases[] = {
        {{"zsh", "bash", "sh"}, {}, "/bin/zsh"},
        {{"bash", "sh"}, {}, "/bin/bash"},
        {{"sh"}, {}, "/bin/sh"},
        {{"bash", "sh"}, {"zsh"}, "/bin/bash"},  // a zsh that cannot run is no shell
        {{}, {}, "/bin/sh"},
    };
    for (const Case& c : cases) {
        TestFolder root;
        std::filesystem::create_directories(root / "bin");
        for (const std::string& name : c.executable) {
            std::ofstream(root / "bin" / name) << "#!/bin/sh\n";
            // A file made by ofstream has no execute permission; adding it is the only difference
            // from the plain files below.
            std::filesystem::permissions(root / "bin" / name, std::filesystem::perms::owner_all);
        }
        for (const std::string& name : c.plain) std::ofstream(root / "bin" / name) << "#!/bin/sh\n";
        EXPECT_EQ(JobShell::path(root.path()), c.shell) << c.shell;
    }
}

}  // namespace
