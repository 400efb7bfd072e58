// Runs on a session bus of the test's own (its own ctest entry under dbus-run-session):
// requests sent with dbus-send reach the application, signed ones once, unsigned ones
// only for the words that need no signature; dbus-monitor sees one "changed" of the
// modules interface per toggle.

#include "EventLoop.hpp"
#include "../QuietMonitor.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcessSpawn.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Modules/CompanionBus.hpp"
#include "Tavrin_Kelvane/Modules/ModuleRequests.hpp"
#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "widget/LoadWidget.hpp"
#include "ChildProcess.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace moduleRequestsOnSessionBusTest {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) { return Files::read(p).value_or(std::string()); }

// dbus-send's signal "show" with these arguments ("string:queue"; none: no argument).
int send(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"/usr/bin/dbus-send", "--session", "--type=signal", CompanionBus::path,
                                      std::string(CompanionBus::requestInterface) + "." + CompanionBus::requestMember};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ProcessSpawn::Request request;
    request.executable = words.front();
    request.arguments.assign(words.begin() + 1, words.end());
    const pid_t pid = ProcessSpawn::start(request);
    if (pid <= 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct Scene {
    // `holdSamples`: the first sample waits for the end of the test, so no pass steps the
    // guard meanwhile.
    explicit Scene(bool holdSamples = false) {
        // Not the first launch: start-up opens no window of its own.
        UserDefaults::open(QueueGuardSettings::suite)->set("firstRunTourDone", true);
        Monitor::Options o = quietMonitor();
        if (holdSamples) {
            o.sample = [this] {
                std::unique_lock lock(hold);
                released.wait(lock, [this] { return release; });
                return VantorSnapshot{};
            };
        }
        o.showMainWindow = [this](Monitor&, std::optional<MainSection> section) { shown.push_back(section); };
        o.beep = [this] { ++beeps; };
        monitor = std::make_unique<Monitor>(std::move(o));
        ModuleRequests::Hooks h;
        h.keyFile = dir / "module-key";
        h.peekMacs = [this] { ++peeks; };
        h.beep = [this] { ++requestBeeps; };
        h.terminals = [] { return static_cast<Terminals*>(nullptr); };
        requests = new ModuleRequests(*monitor, std::move(h));
    }
    std::string signedText(const std::string& payload) const {
        return *ModuleAuth::sign(payload, Clock::now(), ModuleAuth::key(dir / "module-key"));
    }
    // Sends these requests over the test's own connection, then "queue", and waits for
    // that: every one before it has been handled.
    bool handled(std::vector<std::string> texts) {
        const std::size_t before = shown.size();
        texts.push_back("queue");
        for (const std::string& text : texts) {
            QDBusMessage signal = QDBusMessage::createSignal(CompanionBus::path, CompanionBus::requestInterface,
                                                             CompanionBus::requestMember);
            signal << QString::fromStdString(text);
            if (!QDBusConnection::sessionBus().send(signal)) return false;
        }
        return pumpUntil([&] { return shown.size() > before; }) && shown.back() == MainSection::queue &&
               (shown.pop_back(), true);
    }

    ~Scene() {
        {
            std::lock_guard lock(hold);
            release = true;
        }
        released.notify_all();
        monitor.reset();
    }

    std::mutex hold;
    std::condition_variable released;
    bool release = false;
    TestFolder dir;
    std::vector<std::optional<MainSection>> shown;
    int beeps = 0;
    int peeks = 0;
    int requestBeeps = 0;
    std::unique_ptr<Monitor> monitor;
    ModuleRequests* requests = nullptr;  // the monitor's child
};

TEST(ModuleRequestsOnSessionBus, OpensTheQueueAndASignedSectionOnceAndDropsWhatNeedsASignature) {
    Scene scene;
    ASSERT_TRUE(scene.requests->startObserving());
    using Shown = std::vector<std::optional<MainSection>>;

    // From other programs: "queue", with further words too, and a signed section.
    const std::string disk = scene.signedText("section disk");
    ASSERT_EQ(send({"string:queue"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return scene.shown.size() == 1; }));
    ASSERT_EQ(send({"string:queue now please"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return scene.shown.size() == 2; }));
    ASSERT_EQ(send({"string:" + disk}), 0);
    ASSERT_TRUE(pumpUntil([&] { return scene.shown.size() == 3; }));
    ASSERT_EQ(send({"string:section power"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return scene.shown.size() == 4; }));
    EXPECT_EQ(scene.shown, (Shown{MainSection::queue, MainSection::queue, MainSection::disk, MainSection::power}));
    scene.shown.clear();

    // Nothing at all, not even a beep: the same signed request again within a minute,
    // words that need a signature sent unsigned, a section with an extra word or an
    // unknown name, a bad signature, no argument, an argument that is not a string, two
    // strings. Sent over one connection, so the "queue" after them comes last.
    for (const QList<QVariant>& arguments :
         std::vector<QList<QVariant>>{{QString::fromStdString(disk)},
                                      {QStringLiteral("resume 1")},
                                      {QStringLiteral("termpath /tmp")},
                                      {QStringLiteral("macs")},
                                      {QStringLiteral("quillo a/b")},
                                      {QStringLiteral("newquillo claude")},
                                      {QString::fromStdString(scene.signedText("section disk extra"))},
                                      {QStringLiteral("section attic")},
                                      {QStringLiteral("v2 1 n 00 section disk")},
                                      {},
                                      {5},
                                      {QStringLiteral("queue"), QStringLiteral("queue")},
                                      {QStringLiteral("queue")}}) {
        QDBusMessage signal =
            QDBusMessage::createSignal(CompanionBus::path, CompanionBus::requestInterface, CompanionBus::requestMember);
        signal.setArguments(arguments);
        ASSERT_TRUE(QDBusConnection::sessionBus().send(signal));
    }
    ASSERT_TRUE(pumpUntil([&] { return !scene.shown.empty(); }));
    pumpQueued();
    EXPECT_EQ(scene.shown, Shown{MainSection::queue});
    EXPECT_EQ(scene.beeps, 0);
}

// What the desktop widget sends when clicked opens the main window, unsigned as it comes.
TEST(ModuleRequestsOnSessionBus, TheDesktopWidgetsRequestOpensTheMainWindow) {
    Scene scene;
    ASSERT_TRUE(scene.requests->startObserving());
    ASSERT_EQ(send({"string:" + std::string(LoadWidget::openRequest)}), 0);
    ASSERT_TRUE(pumpUntil([&] { return !scene.shown.empty(); }));
    EXPECT_EQ(scene.shown, (std::vector<std::optional<MainSection>>{MainSection::overview}));
}

TEST(ModuleRequestsOnSessionBus, ASignedResumeHandsThePausedTreeItNamesToTheOwnersResume) {
    Scene scene(true);
    ASSERT_TRUE(scene.requests->startObserving());
    ChildGuard child = ::fork();
    if (child == 0) {
        for (;;) ::pause();
    }
    ::kill(child, SIGSTOP);
    OverloadGuard state;
    state.paused.push_back(OverloadGuard::Paused{child, "sleeper", {child}, 1 << 20});
    scene.monitor->applyOverloadGuard({}, state, "test");
    ASSERT_TRUE(pumpUntil([&] { return scene.monitor->overloadGuard().paused.size() == 1; }));

    ASSERT_TRUE(scene.handled({"resume " + std::to_string(child), scene.signedText("resume " + std::to_string(child + 1)),
                               scene.signedText("resume x" + std::to_string(child))}));
    pumpQueued();
    EXPECT_EQ(scene.monitor->overloadGuard().paused.size(), 1u);

    ASSERT_EQ(send({"string:" + scene.signedText("resume " + std::to_string(child))}), 0);
    EXPECT_TRUE(pumpUntil([&] { return scene.monitor->overloadGuard().paused.empty(); }));
    EXPECT_EQ(scene.beeps, 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(ModuleRequestsOnSessionBus, ASignedMacsLooksAtThePairedMacsAndATerminalPathWithoutAWindowBeeps) {
    Scene scene;
    ASSERT_TRUE(scene.requests->startObserving());
    ASSERT_TRUE(scene.handled({"macs", "termpath /tmp/a b"}));
    EXPECT_EQ(scene.peeks, 0) << "unsigned: nothing";
    EXPECT_EQ(scene.requestBeeps, 0) << "unsigned: not even a beep";
    ASSERT_TRUE(scene.handled({scene.signedText("macs now")}));
    EXPECT_EQ(scene.peeks, 1);
    // No terminal window to type into, and a path a terminal must not be given: a beep each.
    ASSERT_TRUE(scene.handled({scene.signedText("termpath /tmp/a b"), scene.signedText("termpath relative/a")}));
    EXPECT_EQ(scene.requestBeeps, 2);
}

TEST(ModuleRequestsOnSessionBus, EveryToggleSendsOneModulesChanged) {
    TestFolder dir;
    const fs::path heard = dir / "heard";
    const int out = ::open(heard.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    ProcessSpawn::Request request;
    request.executable = "/usr/bin/dbus-monitor";
    request.arguments = {"--session", std::string("type='signal',path='") + CompanionBus::path + "'"};
    request.output = out;
    const pid_t monitor = ProcessSpawn::start(request);
    ::close(out);
    ASSERT_GT(monitor, 0);
    // dbus-monitor listens once it hears a request of ours.
    ASSERT_TRUE(pumpUntil([&] {
        send({"string:ping"});
        return readAll(heard).find("ping") != std::string::npos;
    }));

    ModulesModel::Hooks h;
    h.roots = {(dir / "opt").string()};
    h.installRoot = (dir / "opt").string();
    ModulesModel model(std::move(h));
    const ModuleApp& corvel = model.catalogue().front();
    model.setConnected(corvel, true);
    model.setConnected(corvel, false);
    model.setConnected(corvel, false);
    const std::string member = std::string("interface=") + CompanionBus::modulesInterface + "; member=changed";
    EXPECT_TRUE(pumpUntil([&] { return count(readAll(heard), member) == 3; })) << readAll(heard);
    ::kill(monitor, SIGTERM);
    ::waitpid(monitor, nullptr, 0);
}

}  // namespace
}  // namespace moduleRequestsOnSessionBusTest
