// `tavrin-kelvane --fan-helper-register` and `--fan-helper-reinstall` with stand-ins for
// pkexec and systemctl first on PATH: the stand-in pkexec "installs" by enabling the
// stand-in systemctl's unit (or refuses like a dismissed password dialog), and both keep
// a log of how they were called.

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fanHelperFlagsTest {
namespace {

namespace fs = std::filesystem;

struct Stand {
    TestFolder folder;
    fs::path bin = folder / "bin";

    Stand() {
        fs::create_directories(bin);
        const std::string at = folder.path().string();
        script("pkexec", "echo \"$@\" >> " + at + "/pkexec.log\n"
                         "[ -e " + at + "/refuse ] && exit 126\n"
                         "echo enabled > " + at + "/state");
        script("systemctl", "echo \"$@\" >> " + at + "/systemctl.log\n"
                            "[ \"$1\" = is-enabled ] && { cat " + at + "/state 2>/dev/null || exit 1; }\n"
                            "exit 0");
    }

    void script(const std::string& name, const std::string& body) {
        const fs::path file = bin / name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
    }

    void set(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

    std::vector<std::string> log(const std::string& name) {
        std::vector<std::string> lines;
        std::ifstream in(folder / (name + ".log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    Bounded::Result run(const std::string& flag) {
        Bounded::Options options;
        const std::string home = (folder / "home").string();
        options.environment = {"PATH=" + bin.string() + ":/usr/bin:/bin", "HOME=" + home,
                               "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
                               "XDG_CACHE_HOME=" + home + "/.cache", "QT_QPA_PLATFORM=offscreen"};
        return Bounded::run(TAVRIN_KELVANE_BINARY, {flag}, 60, options);
    }
};

// Run from the build folder, the application installs the helper the build made, which
// lies in a folder of its own.
std::string installLine() {
    return fs::canonical(HELPER_BINARY).string() + " --install --app " + fs::canonical(TAVRIN_KELVANE_BINARY).string();
}

TEST(FanHelperFlags, RegisterAsksForThePasswordOnceAndPrintsTheStateItLeft) {
    Stand s;
    Bounded::Result done = s.run("--fan-helper-register");
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_EQ(done.output, "helper: ready \n");
    EXPECT_EQ(s.log("pkexec"), std::vector<std::string>{installLine()});
    EXPECT_EQ(s.log("systemctl").front(), "is-enabled -- tavrin-kelvane-fan-helper.socket");
}

TEST(FanHelperFlags, ARefusedPasswordIsPrintedWithTheCommandThatDoesItByHand) {
    Stand s;
    s.set("refuse", "");
    Bounded::Result done = s.run("--fan-helper-register");
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_EQ(done.output,
              "helper: notInstalled the administrator's password was not given. Run: sudo " + installLine() + "\n");
}

TEST(FanHelperFlags, ReinstallInstallsOnceBesideTheControllersOwnRestart) {
    Stand s;
    // Installed and enabled, but not the copy of this build: the controller restarts it
    // through the service manager on its own (never through pkexec), and the flag
    // installs it once.
    s.set("state", "enabled\n");
    Bounded::Result done = s.run("--fan-helper-reinstall");
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_EQ(done.output, "helper: ready \n");
    EXPECT_EQ(s.log("pkexec"), std::vector<std::string>{installLine()});
}

}  // namespace
}  // namespace fanHelperFlagsTest
