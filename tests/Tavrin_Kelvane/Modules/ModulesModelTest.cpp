// The module manager against a maker's site of the test's own (HTTPS on 127.0.0.1): a
// signed module that stays installs into ~/.local/opt, connects and runs, opens quietly
// with only "--from-vantor", updates in place; failed installs read as the owner sees
// them; the daily check runs after more than a day only.

#include "EventLoop.hpp"
#include "HttpsTestServer.hpp"
#include "ReleaseTarball.hpp"
#include "SigningKey.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "Platform/Signatures.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace modulesModelTest {
namespace {

namespace fs = std::filesystem;

// The scene's clock starts here and moves only if a test moves it, so stored check times can be
// compared exactly.
const Date start = Date(std::chrono::seconds(1'800'000'000));

// A file that can't be read gives an empty string; the server below turns that into a 404.
std::string readAll(const fs::path& p) { return Files::read(p).value_or(std::string()); }

// Opens the suite the model stores its settings in. The store belongs to no scene, so a key set in
// one scene stays for the next unless the test removes it.
UserDefaults defaults() { return UserDefaults::open(QueueGuardSettings::suite).value(); }

// Corvel's release: the stand-in program as bin/corvel and its desktop entry.
std::string corvelRelease(const fs::path& file, const std::string& version, const std::string& build) {
    // The archive's top folder is the name the installed link ends up pointing to: version 1.0
    // gives "corvel-1.0".
    const std::string top = "corvel-" + version;
    writeTarball(file.string(),
                 {TarEntry::folder(top), TarEntry::folder(top + "/bin"),
                  TarEntry::file(top + "/bin/corvel", readAll(MODULE_STAND_IN), 0755), TarEntry::folder(top + "/share"),
                  TarEntry::folder(top + "/share/applications"),
                  TarEntry::file(top + "/share/applications/corvel.desktop",
                                 "[Desktop Entry]\nType=Application\nName=Corvel\nExec=corvel\n"
                                 "X-CFBundleIdentifier=com.plorva.Corvel\nX-CFBundleShortVersionString=" +
                                     version + "\nX-CFBundleVersion=" + build + "\n")});
    // The archive's bytes go back to the caller, which puts their SHA-256 into the signed feed.
    return readAll(file);
}

// Linux ends each argument in cmdline with a zero byte, so "corvel\0--from-vantor\0" gives two
// words. A process that is gone reads as empty and gives none.
std::vector<std::string> commandLine(std::int32_t pid) {
    const std::string raw = readAll("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> words;
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t end = raw.find('\0', at);
        // Without a closing zero byte `end` is npos, and the length is then large enough for
        // substr to take all that is left.
        words.push_back(raw.substr(at, end - at));
        at = end == std::string::npos ? raw.size() : end + 1;
    }
    return words;
}

struct Scene {
    Scene() {
        tarball = corvelRelease(dir / "corvel-1.0.tar.gz", "1.0", "10");
        feed = maker.feed("1.0", "10", "https://updates.test/r/corvel-1.0.tar.gz", Crypto::sha256Hex(tarball),
                          "com.plorva.Corvel");
    }
    ~Scene() {
        // The model goes first, while the members its hooks write to still exist and before its
        // processes are looked up.
        model.reset();
        // Every module process this test started ends with it.
        for (const fs::path& folder : {home / ".local/opt", dir / "opt"}) {
            // With an error code a folder that was never made is simply an empty walk; the
            // throwing form would end the test run from inside a destructor.
            std::error_code error;
            for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
                for (std::int32_t pid : ModulesModel::runningFrom(e.path())) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
            }
        }
    }

    // Call it after setting `offline`, which is read once here. The feed, its status and `flip`
    // are read at each request and can change later.
    ModulesModel& make() {
        ModulesModel::Hooks h;
        h.now = [this] { return now; };
        // Only the public key of this scene's maker is given, so a feed signed with any other key
        // has to fail the check.
        h.settings = {"updates.test", "www.test", SelfUpdate::keysFromHex(maker.publicHex())};
        h.http.caBundle = server.caFile();
        // libcurl's form is host:port:host to connect to:port to connect to. Offline sends
        // updates.test to port 1 on this machine, where the connection is expected to be refused,
        // which libcurl reports as error 7.
        h.http.connectTo = {offline ? "updates.test:443:127.0.0.1:1" : server.connectTo("updates.test")};
        // The order counts: the test's "opt" is searched before the folder that installs go to.
        h.roots = {(dir / "opt").string(), (home / ".local/opt").string()};
        h.installRoot = (home / ".local/opt").string();
        h.connectionsChanged = [this] { ++signals; };
        // The process id is noted and the signal still sent, so an update really has to get the
        // old process to end.
        h.terminate = [this](std::int32_t pid) {
            terminated.push_back(pid);
            ::kill(pid, SIGTERM);
        };
        h.settleStep = 0.05;
        // Stores whether the "shown" mark was already set at the moment the pane would open; a
        // missing mark counts as false.
        h.showNotice = [this] { noticeOpenedAfterStoring.push_back(defaults().flag("modulesNoticeShown").value_or(false)); };
        model = std::make_unique<ModulesModel>(std::move(h));
        // `changed` can come several times within one step, so a step is added only when it
        // differs from the last one. The return to no step is not recorded.
        QObject::connect(model.get(), &ModulesModel::changed, [this] {
            const auto& s = model->state(corvel());
            if (s.step && (steps.empty() || steps.back() != *s.step)) steps.push_back(*s.step);
        });
        return *model;
    }
    // Needs make() first, and the reference is into the model's catalogue. This entry is the one
    // whose feed is /apps/bar/version.json and whose settings and state go by "bar".
    const ModuleApp& corvel() const { return model->catalogue().front(); }
    ModulesModel::State corvelState() const { return model->state(corvel()); }
    int feedReads() const {
        int n = 0;
        // Counts requests for the feed alone; downloads under /r/ add nothing.
        for (const auto& r : server.requests()) n += r.path == "/apps/bar/version.json";
        return n;
    }
    std::vector<std::int32_t> running() const {
        std::error_code error;
        // The link is resolved first, so this asks about the release it points to now: corvel-1.0
        // after the install, corvel-2.0 after the update.
        return ModulesModel::runningFrom(fs::canonical(home / ".local/opt/corvel", error));
    }
    // Waits until a finished install or update leaves no step.
    bool settled() {
        // True at once when no step is set, so it says something only after install or update has
        // been called.
        return pumpUntil([&] { return !corvelState().step; });
    }

    TestFolder dir;
    fs::path home = dir / "home";
    SigningKey maker;
    // The server's handler holds this while it reads the feed, and a test that replaces the feed
    // while the model is at work must hold it too.
    std::mutex lock;
    std::string tarball, feed;
    Date now = start;
    bool offline = false;
    int signals = 0;
    bool flip = false;
    int feedStatus = 200;
    std::vector<std::int32_t> terminated;
    std::vector<bool> noticeOpenedAfterStoring;
    std::vector<SelfUpdate::Step> steps;
    std::unique_ptr<ModulesModel> model;
    // Declared last and so destroyed first, before the lock, the feed and the folder that its
    // handler uses.
    HttpsTestServer server{[this](const HttpsTestServer::Request& r) {
        std::lock_guard g(lock);
        if (r.path == "/apps/bar/version.json") return HttpsTestServer::Reply{feedStatus, feed};
        if (r.path.starts_with("/r/")) {
            // Dropping the three characters of "/r/" leaves the file's name in the test folder:
            // "/r/corvel-1.0.tar.gz" serves corvel-1.0.tar.gz.
            std::string body = readAll(dir / r.path.substr(3));
            // Flips the lowest bit of the middle byte. The length stays the same, so only the
            // content differs from the hash in the feed.
            if (flip && !body.empty()) body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 1);
            return HttpsTestServer::Reply{body.empty() ? 404 : 200, body};
        }
        return HttpsTestServer::Reply{404, ""};
    }, {"updates.test"}};
};

TEST(ModulesModel, InstallsConnectsAndRunsASignedModuleAndOpensItQuietlyWithOnlyTheFlag) {
    Scene scene;
    ModulesModel& model = scene.make();
    model.refresh();
    EXPECT_EQ(scene.corvelState(), ModulesModel::State{});
    model.install(scene.corvel());
    model.install(scene.corvel());  // a second press while the first runs starts nothing
    ASSERT_TRUE(scene.settled());
    const ModulesModel::State s = scene.corvelState();
    EXPECT_EQ(s.error, std::nullopt) << s.errorDetail.value_or("");
    EXPECT_EQ(s.installed, "1.0");
    EXPECT_TRUE(s.connected);
    // A second run started by the second press would show up here as repeated steps, and as
    // another feed read below.
    EXPECT_EQ(scene.steps, (std::vector<SelfUpdate::Step>{SelfUpdate::Step::downloading, SelfUpdate::Step::verifying,
                                                          SelfUpdate::Step::ready}));
    EXPECT_EQ(scene.feedReads(), 1);
    // The one signal comes from connecting, which a finished install does by itself.
    EXPECT_EQ(scene.signals, 1);
    // The link's target is relative, a bare folder name beside the link.
    EXPECT_EQ(fs::read_symlink(scene.home / ".local/opt/corvel"), "corvel-1.0");
    EXPECT_EQ(defaults().flag("moduleConnected.bar"), true);
    // Connecting opened it (not quietly): it runs from its release folder.
    ASSERT_TRUE(pumpUntil([&] { return scene.corvelState().running; }));
    std::vector<std::int32_t> pids = scene.running();
    ASSERT_EQ(pids.size(), 1u);
    // One word is the program alone, without the flag that a quiet opening adds.
    EXPECT_EQ(commandLine(pids[0]).size(), 1u);
    EXPECT_EQ(model.connectedApps(), std::vector<ModuleApp>{scene.corvel()});

    // Disconnecting tells the modules and leaves it running.
    model.setConnected(scene.corvel(), false);
    EXPECT_EQ(scene.signals, 2);
    EXPECT_TRUE(scene.corvelState().running);
    // Being connected is a stored choice and does not depend on a process: here the module still
    // runs and is no longer listed.
    EXPECT_TRUE(model.connectedApps().empty());
    ::kill(pids[0], SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return !scene.corvelState().running; }));

    // Start-up opens a connected module that does not run, quietly.
    model.setConnected(scene.corvel(), true);
    ASSERT_TRUE(pumpUntil([&] { return scene.corvelState().running; }));
    ::kill(scene.running().front(), SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return !scene.corvelState().running; }));
    // This is the start-up call: the module is connected but was just ended, so it has to be
    // opened again.
    model.noteConnections();
    ASSERT_TRUE(pumpUntil([&] { return scene.corvelState().running; }));
    pids = scene.running();
    ASSERT_EQ(pids.size(), 1u);
    // The process is started by its path in the release folder and not through the link, so the
    // link is resolved before comparing.
    const std::string program = (fs::canonical(scene.home / ".local/opt/corvel") / "bin/corvel").string();
    EXPECT_EQ(commandLine(pids[0]), (std::vector<std::string>{program, "--from-vantor"}));

    // A second install is refused before anything is asked: the name is taken.
    model.setState("bar", {});
    model.install(scene.corvel());
    ASSERT_TRUE(scene.settled());
    // rfind with position 0 looks at the beginning only, so this asks whether the text starts with
    // the words.
    EXPECT_EQ(scene.corvelState().error.value_or("").rfind("Не установлено: ", 0), 0u);
    // On Linux errno 17 is EEXIST: the name "corvel" from the first install is still there.
    EXPECT_NE(scene.corvelState().errorDetail.value_or("").find("(errno 17)"), std::string::npos);
}

TEST(ModulesModel, AFailedInstallSaysWhyAndChangesNothing) {
    const std::string checkFailed =
        "Не установлено: загрузка не прошла проверку, ничего не изменено. Скачайте программу со страницы программы.";
    const std::string notOffered = "Не установлено: updates.test сейчас не отдаёт программу. Попробуйте позже или "
                                   "скачайте её со страницы программы.";
    const struct {
        const char* name;
        // Runs before make(), since `offline` has an effect only there.
        std::function<void(Scene&)> arrange;
        std::string text;
        std::string detailEnd;
    } cases[] = {
        {"a flipped byte", [](Scene& s) { s.flip = true; }, checkFailed, "(SelfUpdate 0)"},
        {"no server", [](Scene& s) { s.offline = true; },
         "Не установлено: нет связи с updates.test. Проверьте интернет и попробуйте ещё раз.", "(libcurl 7)"},
        {"a feed not served", [](Scene& s) { s.feedStatus = 404; }, notOffered, "(HTTP 404)"},
        {"a feed that is not JSON", [](Scene& s) { s.feed = "<html>"; }, notOffered, "(HTTP 200)"},
        {"an image off the site",
         [](Scene& s) {
             // The signature and the hash are right and only the host is foreign. It reads as a
             // program not offered, with the feed's own status 200, and not as a failed check.
             s.feed = s.maker.feed("1.0", "10", "https://elsewhere.test/r/corvel-1.0.tar.gz",
                                   Crypto::sha256Hex(s.tarball), "com.plorva.Corvel");
         },
         notOffered, "(HTTP 200)"},
        {"signed by someone else",
         [](Scene& s) {
             // A new key signs correct data, so nothing but the signer is wrong, and the result is
             // the same as for a damaged download.
             s.feed = SigningKey().feed("1.0", "10", "https://updates.test/r/corvel-1.0.tar.gz",
                                        Crypto::sha256Hex(s.tarball), "com.plorva.Corvel");
         },
         checkFailed, "(SelfUpdate 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own home and server, so nothing left by one can hide a change made by
        // the next.
        Scene scene;
        c.arrange(scene);
        ModulesModel& model = scene.make();
        model.install(scene.corvel());
        ASSERT_TRUE(scene.settled());
        const ModulesModel::State s = scene.corvelState();
        EXPECT_EQ(s.error, c.text);
        EXPECT_TRUE(s.errorDetail && s.errorDetail->ends_with(c.detailEnd)) << s.errorDetail.value_or("");
        EXPECT_FALSE(s.installed);
        EXPECT_FALSE(s.connected);
        EXPECT_EQ(scene.signals, 0);
        std::error_code error;
        // symlink_status looks at the link itself, so a link pointing nowhere would be noticed as
        // well.
        EXPECT_FALSE(fs::exists(fs::symlink_status(scene.home / ".local/opt/corvel", error)));
        // Either the folder was never made, which sets the error, or it exists and holds nothing,
        // not even a partly unpacked release.
        EXPECT_TRUE(fs::is_empty(scene.home / ".local/opt", error) || error);
    }
}

TEST(ModulesModel, UpdatesARunningModuleInPlaceAndOpensItAgainQuietlyWhenConnected) {
    Scene scene;
    ModulesModel& model = scene.make();
    model.install(scene.corvel());
    ASSERT_TRUE(scene.settled());
    ASSERT_TRUE(pumpUntil([&] { return scene.corvelState().running; }));
    // Kept to prove later that exactly this process was asked to end and that another one took its
    // place.
    const std::int32_t old = scene.running().front();

    {
        // The new archive is on disk before the feed names it. The lock lasts for this block only;
        // held longer, it would keep the server from answering the check that follows.
        const std::string next = corvelRelease(scene.dir / "corvel-2.0.tar.gz", "2.0", "20");
        std::lock_guard g(scene.lock);
        scene.feed = scene.maker.feed("2.0", "20", "https://updates.test/r/corvel-2.0.tar.gz", Crypto::sha256Hex(next),
                                      "com.plorva.Corvel");
    }
    model.checkUpdates();
    ASSERT_TRUE(pumpUntil([&] { return scene.corvelState().available.has_value(); }));
    EXPECT_EQ(model.updatable(), std::vector<ModuleApp>{scene.corvel()});
    scene.steps.clear();
    model.update(scene.corvel());
    ASSERT_TRUE(scene.settled());
    EXPECT_EQ(scene.corvelState().error, std::nullopt) << scene.corvelState().errorDetail.value_or("");
    // One entry, the old process: the update ended nothing else and did not ask twice.
    EXPECT_EQ(scene.terminated, std::vector<std::int32_t>{old});
    // The step may be gone before the new process is seen running, so both facts are waited for
    // together.
    ASSERT_TRUE(pumpUntil([&] { return scene.corvelState().installed == "2.0" && scene.corvelState().running; }));
    EXPECT_FALSE(scene.corvelState().available);
    EXPECT_EQ(fs::read_symlink(scene.home / ".local/opt/corvel"), "corvel-2.0");
    const std::vector<std::int32_t> pids = scene.running();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_NE(pids[0], old);
    // The module was connected before the update, so it comes back with the quiet flag, unlike the
    // first opening after the install.
    EXPECT_EQ(commandLine(pids[0]).back(), "--from-vantor");
}

TEST(ModulesModel, ChecksDailyOnlyAfterMoreThanADayAndNeverWhenOffOrPreviewing) {
    Scene scene;
    ModulesModel& model = scene.make();
    model.install(scene.corvel());
    ASSERT_TRUE(scene.settled());
    // The scene's time in seconds, the form in which modulesCheckedAt is stored.
    const double at = std::chrono::duration<double>(start.time_since_epoch()).count();
    const struct {
        std::optional<double> checkedAt;
        // The limit is strict: a check exactly 86400 seconds ago is not yet due, one 86401 seconds
        // ago is. No stored time at all counts as due.
        bool checks;
    } cases[] = {{std::nullopt, true}, {at - 86400, false}, {at - 86401, true}, {at - 60, false}};
    for (const auto& c : cases) {
        if (c.checkedAt) {
            defaults().set("modulesCheckedAt", *c.checkedAt);
        } else {
            defaults().remove("modulesCheckedAt");
        }
        const int before = scene.feedReads();
        model.autoCheckIfDue();
        // The time is stored before the call returns, without waiting for the feed's answer. When
        // no check is due the old value stays as it was.
        EXPECT_EQ(defaults().real("modulesCheckedAt"), c.checks ? std::optional<double>(at) : c.checkedAt);
        if (c.checks) {
            ASSERT_TRUE(pumpUntil([&] { return scene.feedReads() == before + 1; }));
        }
        // Lets queued work run before counting, so that a second read, or one that was not due,
        // has a chance to show.
        pumpQueued();
        EXPECT_EQ(scene.feedReads(), before + (c.checks ? 1 : 0));
    }
    // With no stored time a check would be due, so the time still missing afterwards shows that
    // the switch alone held it back.
    defaults().set("autoCheckUpdates", false);
    defaults().remove("modulesCheckedAt");
    model.autoCheckIfDue();
    EXPECT_FALSE(defaults().real("modulesCheckedAt"));
    // Switched on again, so that previewing is the only thing left to stop the next check.
    defaults().remove("autoCheckUpdates");
    model.previewing = true;
    model.setState("bar", {});
    model.checkUpdates();
    // Version 1.0 is still installed, yet the emptied state stays empty: while previewing, refresh
    // does not look at the disk either.
    model.refresh();
    EXPECT_FALSE(defaults().real("modulesCheckedAt"));
    EXPECT_EQ(scene.corvelState(), ModulesModel::State{});
}

TEST(ModulesModel, FindsACopyUnderTheFirstRootAndNotOneOfAnotherIdentifier) {
    Scene scene;
    ModulesModel& model = scene.make();
    // Lays out by hand what an install leaves behind, a release folder with its desktop entry and
    // a relative link to it. There is no program inside, so nothing can run.
    const auto copy = [&](const fs::path& root, const std::string& identifier) {
        fs::create_directories(root / "corvel-3.1/share/applications");
        std::ofstream(root / "corvel-3.1/share/applications/corvel.desktop")
            << "[Desktop Entry]\nType=Application\nName=Corvel\nExec=corvel\nX-CFBundleIdentifier=" << identifier
            << "\nX-CFBundleShortVersionString=3.1\nX-CFBundleVersion=31\n";
        fs::create_directory_symlink("corvel-3.1", root / "corvel");
    };
    // The name and the link fit but the identifier does not, so the copy must not count as
    // installed.
    copy(scene.home / ".local/opt", "com.example.Other");
    model.refresh();
    EXPECT_FALSE(scene.corvelState().installed);
    // The other program's copy stays in the second root; the right one in the first root is found
    // beside it.
    copy(scene.dir / "opt", "com.plorva.Corvel");
    model.refresh();
    EXPECT_EQ(scene.corvelState().installed, "3.1");
    EXPECT_FALSE(scene.corvelState().running);
}

// A feature the owner had on that now lives in a module not installed opens the companions
// pane once, at the first start-up that finds it, the mark stored before the pane opens.
TEST(ModulesModel, AFormerSwitchOfEitherMovedFeatureRaisesTheNotice) {
    // The last row guards against a similar name: "dockPreviews" is not one of the former
    // switches, and turning it on raises nothing.
    const struct {
        const char* key;
        bool on;
        bool notice;
    } cases[] = {{"menuBarSections", true, true},
                 {"menuBarSections", false, false},
                 {"toolsDockPreviews", true, true},
                 {"toolsDockPreviews", false, false},
                 {"dockPreviews", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + std::string(c.on ? " on" : " off"));
        Scene scene;
        ModulesModel& model = scene.make();
        defaults().set(c.key, c.on);
        model.refresh();
        EXPECT_EQ(model.notice(), c.notice);
        // The settings outlast the scene, so a switch left on would raise the notice in the next
        // case.
        defaults().remove(c.key);
    }
}

TEST(ModulesModel, TheNoticeOfAMovedFeatureOpensTheCompanionsPaneOnce) {
    Scene scene;
    ModulesModel& model = scene.make();
    // No former switch is on yet, so this start-up neither raises the notice nor opens the pane.
    model.noteConnections();
    EXPECT_FALSE(model.notice());
    EXPECT_TRUE(scene.noticeOpenedAfterStoring.empty());
    defaults().set("menuBarSections", true);
    model.noteConnections();
    EXPECT_TRUE(model.notice());
    model.noteConnections();
    // A single entry means the second start-up did not open the pane again, and its value true
    // means the mark was stored by the time it opened.
    EXPECT_EQ(scene.noticeOpenedAfterStoring, std::vector<bool>{true});
}

}  // namespace
}  // namespace modulesModelTest
