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
        requests = new ModuleRequests(*monitor, std::move(h));
    }
    std::string signedText(const std::string& payload) const {
        return *ModuleAuth::sign(payload, Clock::now(), ModuleAuth::key(dir / "module-key"));
    }
    // Sends "queue" and waits for it: every signal sent before it has been handled.
    bool handledSoFar() {
        const std::size_t before = shown.size();
        if (send({"string:queue"}) != 0) return false;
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
    std::unique_ptr<Monitor> monitor;
    ModuleRequests* requests = nullptr;  // the monitor's child
};

TEST(ModuleRequestsOnSessionBus, OpensTheQueueAndASignedSectionOnceAndDropsWhatNeedsASignature) {
    Scene scene;
    ASSERT_TRUE(scene.requests->startObserving());
    using Shown = std::vector<std::optional<MainSection>>;

    ASSERT_EQ(send({"string:queue"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return scene.shown.size() == 1; }));
    EXPECT_EQ(scene.shown, Shown{MainSection::queue});
    scene.shown.clear();

    // Signed "section disk" acts once; the same text again within a minute does nothing.
    const std::string disk = scene.signedText("section disk");
    ASSERT_EQ(send({"string:" + disk}), 0);
    ASSERT_EQ(send({"string:" + disk}), 0);
    ASSERT_TRUE(scene.handledSoFar());
    EXPECT_EQ(scene.shown, Shown{MainSection::disk});
    scene.shown.clear();

    // Nothing at all, not even a beep: words that need a signature sent unsigned, a
    // section with an extra word or an unknown name, a signature of another key, no
    // argument, an argument that is not a string, two strings.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"string:resume 1"},
                                               {"string:termpath /tmp"},
                                               {"string:macs"},
                                               {"string:quillo a/b"},
                                               {"string:newquillo claude"},
                                               {"string:" + scene.signedText("section disk extra")},
                                               {"string:section attic"},
                                               {"string:v2 1 n 00 section disk"},
                                               {},
                                               {"int32:5"},
                                               {"string:queue", "string:queue"}}) {
        ASSERT_EQ(send(arguments), 0);
    }
    ASSERT_TRUE(scene.handledSoFar());
    EXPECT_EQ(scene.shown, Shown{});
    EXPECT_EQ(scene.beeps, 0);

    // "queue" with further words, and an unsigned section, still count.
    ASSERT_EQ(send({"string:queue now please"}), 0);
    ASSERT_EQ(send({"string:section power"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return scene.shown.size() == 2; }));
    EXPECT_EQ(scene.shown, (Shown{MainSection::queue, MainSection::power}));
}

TEST(ModuleRequestsOnSessionBus, ASignedResumeHandsThePausedTreeItNamesToTheOwnersResume) {
    Scene scene(true);
    ASSERT_TRUE(scene.requests->startObserving());
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) ::pause();
    }
    ::kill(child, SIGSTOP);
    OverloadGuard state;
    state.paused.push_back(OverloadGuard::Paused{child, "sleeper", {child}, 1 << 20});
    scene.monitor->applyOverloadGuard({}, state, "test");
    ASSERT_TRUE(pumpUntil([&] { return scene.monitor->overloadGuard().paused.size() == 1; }));

    ASSERT_EQ(send({"string:resume " + std::to_string(child)}), 0);
    ASSERT_EQ(send({"string:" + scene.signedText("resume " + std::to_string(child + 1))}), 0);
    ASSERT_TRUE(scene.handledSoFar());
    pumpQueued();
    EXPECT_EQ(scene.monitor->overloadGuard().paused.size(), 1u);

    ASSERT_EQ(send({"string:" + scene.signedText("resume " + std::to_string(child))}), 0);
    EXPECT_TRUE(pumpUntil([&] { return scene.monitor->overloadGuard().paused.empty(); }));
    EXPECT_EQ(scene.beeps, 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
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
