// A copy of the built application beside a stand-in `tavvan` (a script), with the network
// trail left on: the application runs one collector as its child, and on SIGTERM the
// collector is told to finish (its command pipe closes), saves and exits; none is left.

#include "EventLoop.hpp"
#include "TestFolder.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace netTrailProgramTest {
namespace {

namespace fs = std::filesystem;

constexpr double patience = 30;

std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The children of `parent`, as /proc tells them.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = fileText(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) found.push_back(std::stoi(name));
    }
    return found;
}

TEST(NetTrailProgram, TheApplicationRunsOneCollectorWhichSavesAndEndsWhenTheApplicationIsTerminated) {
    TestFolder t;
    fs::create_directories(t / "bin");
    const fs::path app = t / "bin" / "tavrin-kelvane";
    fs::copy_file(TAVRIN_KELVANE_BINARY, app);
    const fs::path tool = t / "bin" / "tavvan";
    std::ofstream(tool) << "#!/bin/sh\n[ \"$1\" = nettrail ] || exit 2\necho $$ >> '" << (t / "started").string()
                        << "'\ncat >/dev/null\ntouch '" << (t / "saved").string() << "'\nexit 0\n";
    fs::permissions(tool, fs::perms::owner_all);
    NetTrailSettings on;
    on.enabled = true;
    on.save();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.remove("DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(app.string()), {});
    ASSERT_TRUE(process.waitForStarted(static_cast<int>(patience * 1000)));
    const pid_t pid = static_cast<pid_t>(process.processId());
    // Whatever happens below, the application does not outlive the test.
    struct Ender {
        QProcess& process;
        ~Ender() {
            if (process.state() == QProcess::NotRunning) return;
            process.kill();
            process.waitForFinished(5000);
        }
    } ender{process};
    ASSERT_TRUE(pumpUntil([&] { return fileText(t / "started").ends_with("\n"); }, patience))
        << process.readAllStandardError().toStdString();
    const pid_t collector = std::stoi(fileText(t / "started"));
    const std::vector<pid_t> children = childrenOf(pid);
    EXPECT_NE(std::find(children.begin(), children.end(), collector), children.end());

    ::kill(pid, SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return process.state() == QProcess::NotRunning; }, patience));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(fs::exists(t / "saved"));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(collector)));
    // One start only.
    EXPECT_EQ(fileText(t / "started"), std::to_string(collector) + "\n");
}

}  // namespace
}  // namespace netTrailProgramTest
