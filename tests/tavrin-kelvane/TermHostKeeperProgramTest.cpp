// The session host keeper of the built application against a host of an older build: an
// installed copy (here told so by TAVRIN_HOST_KEEPER=1) saves the old host's sessions,
// stops it, logs the restart and starts the current host; a copy run from its build
// folder never even asks the host. The application and the hosts run in a process
// namespace of their own, so that stopping "this user's hosts" reaches no other.

#include "MarkedProcesses.hpp"
#include "RunningApp.hpp"

#include "Platform/Files.hpp"
#include "TermCore/Host/TermHostRefresh.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "TermCore/Host/TermSessionStore.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace TermHostKeeperProgramTest {
namespace {

using runningApp::patience;

std::optional<VantorStore::Action> restartLogged() {
    for (const VantorStore::Action& a : VantorStore::recentActions(50))
        if (a.kind == "term_host_restart") return a;
    return std::nullopt;
}

bool namespacesWork() {
    QProcess probe;
    probe.start("unshare", {"--user", "--map-root-user", "--pid", "--fork", "--mount-proc", "true"});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

TEST(TermHostKeeperProgram, AnOldHostIsSavedStoppedLoggedAndReplaced) {
    if (!namespacesWork()) GTEST_SKIP() << "needs user and process namespaces (unshare)";
    std::filesystem::create_directories(std::getenv("HOME"));
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("QT_QPA_PLATFORM");
    env.insert("TAVRIN_HOST_KEEPER", "1");
    env.insert("OLD", OLD_TERM_HOST);
    env.insert("APP", TAVRIN_KELVANE_BINARY);
    // Every process of the namespace carries it, so the test can wait for them all to end.
    const std::string mark = freshMark("TAVRIN_KEEPER_TEST");
    const std::size_t equals = mark.find('=');
    env.insert(QString::fromStdString(mark.substr(0, equals)), QString::fromStdString(mark.substr(equals + 1)));
    app.setProcessEnvironment(env);
    // The old host answers before the application starts.
    app.start("unshare", {"--user", "--map-root-user", "--pid", "--fork", "--mount-proc", "--kill-child", "/bin/sh", "-c",
                          "\"$OLD\" term-host & while [ ! -S \"$XDG_DATA_HOME/TavrinVantor/term.sock\" ]; do sleep 0.05; done; "
                          "exec \"$APP\""});
    ASSERT_TRUE(app.waitForStarted());

    ASSERT_TRUE(pumpUntil([] { return restartLogged().has_value(); }, patience)) << app.readAllStandardError().toStdString();
    VantorStore::Action logged = *restartLogged();
    EXPECT_EQ(logged.detail, "1.9.0 (40) → " + Term::TermPaths::appVersion() + " · 2");
    EXPECT_EQ(logged.name, "tavvan term-host");
    EXPECT_EQ(logged.actor, "vantor");

    TermSessionStore store{TermSessionStore::defaultDirectory()};
    auto saved = store.load();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].first.id, "old1");
    EXPECT_EQ(saved[0].second, "screen of old1\r\n");
    // The current host took its place.
    EXPECT_TRUE(pumpUntil(
        [] {
            auto answer = Term::TermHostRefresh::probe(Term::TermPaths::socketPath(), 3);
            return answer && answer->version == Term::TermPaths::appVersion();
        },
        patience));
    // The namespace ends with its first process, which ends with unshare; its processes are
    // killed after unshare has gone, and the next test begins only once none of them can
    // still write into the folders it starts from.
    ASSERT_FALSE(markedProcesses(mark).empty());
    app.kill();
    app.waitForFinished(static_cast<int>(patience * 1000));
    EXPECT_TRUE(pumpUntil([&] { return markedProcesses(mark).empty(); }, patience));
}

TEST(TermHostKeeperProgram, ACopyRunFromItsBuildFolderNeverAsksTheHost) {
    std::filesystem::create_directories(std::getenv("HOME"));
    const std::string log = std::string(std::getenv("XDG_CACHE_HOME")) + "/old-host.log";
    ::setenv("OLD_HOST_LOG", log.c_str(), 1);
    QProcess old;
    old.start(OLD_TERM_HOST, {"term-host"});
    ASSERT_TRUE(old.waitForStarted());
    ASSERT_TRUE(pumpUntil([] { return std::filesystem::exists(Term::TermPaths::socketPath()); }, patience));
    {
        runningApp::RunningApp app;
        ASSERT_TRUE(app.started());
        // Its first check runs before its first sampling pass is written.
        ASSERT_TRUE(pumpUntil([] { return Files::exists(VantorStore::statusFile()); }, patience)) << app.err();
        pumpUntil([] { return false; }, 2);
        app.signal(SIGTERM);
        EXPECT_EQ(app.finish(patience), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(log)) << "the host was asked";
    EXPECT_FALSE(restartLogged());
    old.terminate();
    old.waitForFinished(10000);
}

}  // namespace
}  // namespace TermHostKeeperProgramTest
