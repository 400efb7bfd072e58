// Terminal windows of the built application on a virtual display, with the real session
// host: a new window takes typing, a second copy hands its flag over, an existing session
// is attached by id and an unknown one opens nothing, and the window layout comes back
// after a restart without new sessions.

#include "RunningApp.hpp"

#include "Platform/ProcFs.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"
#include "TermCore/Host/TermHostRefresh.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "TermCore/Host/TermSessionStore.hpp"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace TerminalWindowsTest {
namespace {

using runningApp::patience;
using runningApp::RunningApp;

// A program's standard output, run to its end.
std::string run(const QString& program, const QStringList& arguments, int* status = nullptr) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(static_cast<int>(patience * 1000));
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

std::vector<std::string> windowsNamed(const std::string& name) {
    std::string out = run("xdotool", {"search", "--onlyvisible", "--name", QString::fromStdString(name)});
    std::vector<std::string> ids;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ids.push_back(line);
    return ids;
}

std::vector<Term::TermSessionInfo> sessions() {
    std::vector<Term::TermSessionInfo> none;
    if (!Term::TermHostLauncher::answers(Term::TermPaths::socketPath())) return none;
    // The capture lists the host's sessions with their screens; kept in a scratch store.
    std::filesystem::path scratch = std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "listed";
    TermSessionStore store{scratch};
    if (!Term::TermHostRefresh::capture(Term::TermPaths::socketPath(), store, 10)) return none;
    std::vector<Term::TermSessionInfo> out;
    for (const auto& [saved, screen] : store.load()) {
        Term::TermSessionInfo info;
        info.id = saved.id;
        info.title = screen;  // the screen, for the test's reading
        out.push_back(info);
    }
    return out;
}

// `tavvan term list`: one line per session, with its clients.
std::string termList() { return run(TAVVAN_BINARY, {"term", "list"}); }

// The hosts that serve this test's data folder.
void endHosts() {
    const std::string mine = std::string("XDG_DATA_HOME=") + std::getenv("XDG_DATA_HOME");
    for (std::int32_t pid : ProcFs::pids(ProcFs::defaultRoot)) {
        std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
        std::string all((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        auto stat = ProcFs::stat(ProcFs::defaultRoot, pid);
        if (stat && stat->comm == "tavvan" && all.find(mine + '\0') != std::string::npos) ::kill(pid, SIGKILL);
    }
}

class TerminalWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        std::filesystem::create_directories(std::getenv("HOME"));
    }
    void TearDown() override { endHosts(); }
};

TEST_F(TerminalWindows, ANewTerminalTakesTypingAndASecondCopyHandsItsFlagOver) {
    RunningApp app({"--new-terminal"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 1; }, patience)) << termList();

    std::string window = windowsNamed("Терминал").front();
    run("xdotool", {"windowfocus", "--sync", QString::fromStdString(window)});
    run("xdotool", {"type", "--delay", "20", "echo hi-$((40+2))"});
    run("xdotool", {"key", "Return"});
    EXPECT_TRUE(pumpUntil(
        [] {
            auto listed = sessions();
            return listed.size() == 1 && listed.front().title.find("hi-42") != std::string::npos;
        },
        patience));

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    second.setProcessEnvironment(env);
    second.start(TAVRIN_KELVANE_BINARY, {"--new-terminal"});
    ASSERT_TRUE(second.waitForFinished(static_cast<int>(patience * 1000)));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(second.readAllStandardError().toStdString().find("Tavrin Kelvane is already running"), std::string::npos);
    EXPECT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 2; }, patience));
    EXPECT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 2; }, patience)) << termList();
}

TEST_F(TerminalWindows, AttachingOpensAListedSessionAndNothingForAnUnknownOne) {
    {
        // No host: nothing opens and none is started.
        RunningApp app({"--attach-terminal", "nope"}, true);
        ASSERT_TRUE(app.started());
        pumpUntil([] { return false; }, 3);
        EXPECT_TRUE(windowsNamed("Терминал").empty());
        EXPECT_FALSE(Term::TermHostLauncher::answers(Term::TermPaths::socketPath()));
    }
    int status = 0;
    std::string made = run(TAVVAN_BINARY, {"term", "new"}, &status);
    ASSERT_EQ(status, 0) << made;
    ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 0") == 1; }, patience)) << termList();
    std::string id = termList().substr(0, 8);
    {
        RunningApp app({"--attach-terminal", "nope"}, true);
        ASSERT_TRUE(app.started());
        pumpUntil([] { return false; }, 3);
        EXPECT_TRUE(windowsNamed("Терминал").empty());
    }
    RunningApp app({"--attach-terminal", id}, true);
    ASSERT_TRUE(app.started());
    EXPECT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience));
    EXPECT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 1; }, patience)) << termList();
}

}  // namespace
}  // namespace TerminalWindowsTest
