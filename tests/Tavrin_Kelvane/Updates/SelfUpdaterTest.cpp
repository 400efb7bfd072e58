// The self-updater against an update host of the test's own (HTTPS on 127.0.0.1): the
// daily check and its date, the install from an installed copy in ~/.local/opt with its
// steps, its one log line, the quit and the flipped link, and the installs it refuses.

#include "EventLoop.hpp"
#include "HttpsTestServer.hpp"
#include "ReleaseTarball.hpp"
#include "SigningKey.hpp"
#include "TestFolder.hpp"

#include "Platform/Signatures.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace selfUpdaterTest {
namespace {

namespace fs = std::filesystem;

// A whole number of seconds, so it turns into a double exactly and the stored date can be compared
// for equality.
const Date start = Date(std::chrono::seconds(1'800'000'000));

// Read as binary, since the SHA-256 in the feed is taken over exactly these bytes.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Throws when the settings cannot be opened, so a test stops there instead of reading an empty
// optional.
UserDefaults defaults() {
    std::optional<UserDefaults> d = UserDefaults::open(QueueGuardSettings::suite);
    if (!d) throw std::runtime_error("no settings document");
    return std::move(*d);
}

// A pid no process has: a child that has ended and been reaped.
std::int32_t endedProcess() {
    const pid_t pid = ::fork();
    // _exit() ends the child without running the exit handlers or flushing the buffered output it
    // inherited from the test program.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Release 1.0 (10) installed as ~/.local/opt/tavrin-kelvane, release 2.0 (20) on the host,
// whose program writes a marker when it starts.
struct Scene {
    // The order matters: the archive is written, read back, and its hash put into the feed. A test
    // that alters `tarball` afterwards leaves the feed with the old hash.
    Scene() {
        const std::string marker = "#!/bin/sh\necho started > " + (dir / "marker").string() + "\n";
        writeTarball(dir / "release.tar.gz", releaseEntries("2.0", "20", marker));
        tarball = readAll(dir / "release.tar.gz");
        feed = maker.feed("2.0", "20", "https://updates.test/r/2.0.tar.gz", Crypto::sha256Hex(tarball));
        const fs::path old = root / "tavrin-kelvane-1.0";
        fs::create_directories(old / "bin");
        fs::create_directories(old / "share/applications");
        std::ofstream(old / "bin/tavrin-kelvane") << "#!/bin/sh\n";
        // This entry is where the installed copy's own version, 1.0 and 10, can be read from.
        std::ofstream(old / "share/applications/tavrin-kelvane.desktop")
            << "[Desktop Entry]\nType=Application\nName=Tavrin Kelvane\nExec=tavrin-kelvane\n"
               "X-CFBundleIdentifier=com.plorva.TavrinVantor\nX-CFBundleShortVersionString=1.0\nX-CFBundleVersion=10\n";
        // The link's target is relative, which is why the tests compare read_symlink() with a bare
        // folder name. The running program's path below goes through the link, not through the
        // versioned folder.
        fs::create_directory_symlink("tavrin-kelvane-1.0", root / "tavrin-kelvane");
        running = (root / "tavrin-kelvane/bin/tavrin-kelvane").string();
    }

    // Points the updater at this scene: its clock, server, install root, quit and log. The hooks
    // capture `this`, so the scene must outlive the updater; the tests declare it first.
    std::unique_ptr<SelfUpdater> updater() {
        SelfUpdater::Hooks h;
        h.now = [this] { return now; };
        h.settings = {"updates.test", "www.test", SelfUpdate::keysFromHex(maker.publicHex())};
        h.http.caBundle = server.caFile();
        // Requests for updates.test are led to the local server, whose certificate is checked
        // against the test's own CA file.
        h.http.connectTo = {server.connectTo("updates.test")};
        h.runningProgram = [this] { return running; };
        h.roots = {root.string()};
        h.quit = [this] { ++quits; };
        h.log = [this](const VantorStore::Action& a) { log.push_back(a); };
        // The pid of a process that is already gone, so the step that waits for the old program to
        // exit has nothing to wait for.
        h.pid = [] { return endedProcess(); };
        auto made = std::make_unique<SelfUpdater>(std::move(h));
        // changed() may come more than once within a step, so a step equal to the last one noted
        // is skipped: downloading, downloading, verifying is kept as two entries.
        QObject::connect(made.get(), &SelfUpdater::changed, [this, u = made.get()] {
            if (u->step() && (steps.empty() || steps.back() != *u->step())) steps.push_back(*u->step());
        });
        return made;
    }
    // Counts since the scene began; a test wanting one check's reads compares the number before
    // and after.
    int feedReads() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == "/apps/vantor/version.json";
        return n;
    }
    int downloads() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path.starts_with("/r/");
        return n;
    }

    // Members are built in this order: `root` needs `dir`, and the server comes last so that the
    // lock and the strings its handler uses exist before it and are destroyed after it.
    TestFolder dir;
    fs::path root = dir / "home/.local/opt";
    SigningKey maker;
    std::mutex lock;
    std::string tarball, feed, running;
    Date now = start;
    int quits = 0;
    std::vector<VantorStore::Action> log;
    std::vector<SelfUpdate::Step> steps;
    HttpsTestServer server{[this](const HttpsTestServer::Request& r) {
        // Guards the replies' contents, which a test may change while the server is already up.
        std::lock_guard g(lock);
        if (r.path == "/apps/vantor/version.json") return HttpsTestServer::Reply{200, feed};
        if (r.path == "/r/2.0.tar.gz") return HttpsTestServer::Reply{200, tarball};
        return HttpsTestServer::Reply{404, ""};
    }, {"updates.test"}};
};

TEST(SelfUpdater, ChecksOnceADayStoringTheDateFirstAndTakesAFutureDateForLongAgo) {
    Scene scene;
    auto updater = scene.updater();
    EXPECT_EQ(updater->ownVersion(), (std::pair<std::string, std::string>{"1.0", "10"}));
    const double at = std::chrono::duration<double>(start.time_since_epoch()).count();
    const struct {
        std::optional<double> checkedAt;
        bool checks;
    } cases[] = {{std::nullopt, true}, {at - 86400, false}, {at - 86401, true}, {at + 3600, true}, {at - 60, false}};
    // Due after more than a day: 86400 seconds ago is not yet due, 86401 is. A date an hour ahead
    // counts as due, so a clock once set wrong cannot hold checks back until then.
    for (const auto& c : cases) {
        if (c.checkedAt) defaults().set("updatesCheckedAt", *c.checkedAt);
        else defaults().remove("updatesCheckedAt");
        const int before = scene.feedReads();
        updater->checkDaily();
        // Read before the event loop is pumped, so the date is stored when the check starts and
        // not when the reply arrives.
        EXPECT_EQ(defaults().real("updatesCheckedAt"), c.checks ? std::optional<double>(at) : c.checkedAt);
        if (c.checks) {
            ASSERT_TRUE(pumpUntil([&] { return updater->available().has_value(); }));
            EXPECT_EQ(updater->available()->version, "2.0");
            EXPECT_EQ(scene.feedReads(), before + 1);
        } else {
            pumpQueued();
            EXPECT_EQ(scene.feedReads(), before);
        }
        // Without this the wait in the next case would be met at once by the release found in this
        // one.
        updater->note(std::nullopt);  // a full check that found nothing clears it
        EXPECT_FALSE(updater->available());
    }
    // Off: no check at all.
    updater->setAutoCheck(false);
    // With no date stored a check would be due, as in the first case, so the date staying absent
    // shows that the setting stopped it.
    defaults().remove("updatesCheckedAt");
    updater->checkDaily();
    EXPECT_FALSE(defaults().object("updatesCheckedAt"));
}

TEST(SelfUpdater, InstallsFromTheInstalledCopyLogsOnceQuitsAndTheLinkFlips) {
    Scene scene;
    auto updater = scene.updater();
    updater->checkDaily();
    ASSERT_TRUE(pumpUntil([&] { return updater->available().has_value(); }));
    updater->install();
    updater->install();  // a second press while one runs does nothing
    // An error ends the wait as well, so a failed install is reported at once and not as a
    // timeout.
    ASSERT_TRUE(pumpUntil([&] { return scene.quits > 0 || updater->error(); }));
    // The streamed part is evaluated when the check fails, which is when there is an error to
    // dereference.
    EXPECT_FALSE(updater->error()) << *updater->error();
    EXPECT_EQ(scene.quits, 1);
    EXPECT_EQ(scene.steps, (std::vector<SelfUpdate::Step>{SelfUpdate::Step::downloading, SelfUpdate::Step::verifying,
                                                          SelfUpdate::Step::ready}));
    EXPECT_EQ(SelfUpdater::stepText(SelfUpdate::Step::downloading), QStringLiteral("Скачиваю…"));
    EXPECT_EQ(SelfUpdater::stepText(SelfUpdate::Step::verifying), QStringLiteral("Проверяю подпись…"));
    EXPECT_EQ(SelfUpdater::stepText(SelfUpdate::Step::ready), QStringLiteral("Перезапускаю…"));
    ASSERT_EQ(scene.log.size(), 1u);
    EXPECT_EQ(scene.log[0].kind, "self_update");
    EXPECT_EQ(scene.log[0].actor, "owner");
    EXPECT_EQ(scene.log[0].name, "Tavrin Kelvane");
    EXPECT_EQ(scene.log[0].detail, "1.0 → 2.0");
    EXPECT_EQ(scene.downloads(), 1);
    // The process it waited for is gone: the link flips and the new copy starts.
    ASSERT_TRUE(pumpUntil([&] { return fs::read_symlink(scene.root / "tavrin-kelvane") == "tavrin-kelvane-2.0"; }));
    // The marker is written by the new release's own script, so this shows the program was
    // started, not just unpacked.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(scene.dir / "marker"); }));
}

TEST(SelfUpdater, AFlippedByteInstallsNothingAndACopyOutsideTheRootsFetchesNothing) {
    Scene scene;
    {
        std::lock_guard g(scene.lock);
        // One bit changes after the feed's hash was taken. The length stays the same, so the hash
        // is what tells the two archives apart.
        scene.tarball[scene.tarball.size() / 2] ^= 0x01;
    }
    auto updater = scene.updater();
    updater->checkDaily();
    ASSERT_TRUE(pumpUntil([&] { return updater->available().has_value(); }));
    updater->install();
    ASSERT_TRUE(pumpUntil([&] { return updater->error().has_value(); }));
    EXPECT_EQ(*updater->error(), "Обновление не установлено: SHA-256 does not match version.json");
    EXPECT_FALSE(updater->step());
    EXPECT_EQ(scene.quits, 0);
    EXPECT_TRUE(scene.log.empty());
    EXPECT_EQ(fs::read_symlink(scene.root / "tavrin-kelvane"), "tavrin-kelvane-1.0");
    // The refusal comes before anything is put in place: no 2.0 folder exists and the link still
    // names 1.0.
    EXPECT_FALSE(fs::exists(scene.root / "tavrin-kelvane-2.0"));
    EXPECT_TRUE(updater->available());  // offered again

    // Run from a build folder: the installed-copy text, nothing fetched.
    Scene elsewhere;
    // This path lies outside `root`, the one folder the updater accepts as an install location.
    elsewhere.running = (elsewhere.dir / "build/Tavrin_Kelvane/tavrin-kelvane").string();
    auto other = elsewhere.updater();
    // The release is handed over directly, so no feed is read. Its hash has the right length but
    // is never compared, as the install stops before the download.
    other->note(SelfUpdate::Release{"2.0", "20", "https://updates.test/r/2.0.tar.gz", std::string(64, 'a'), std::nullopt});
    other->install();
    EXPECT_EQ(other->error(), SelfUpdater::notInstalledText().toStdString());
    EXPECT_FALSE(other->step());
    // Gives a queued request the chance to go out, so that the zero below means none was made.
    pumpQueued();
    EXPECT_EQ(elsewhere.downloads(), 0);
}

// With empty settings there is no product to update. A release noted by hand changes nothing:
// install() returns quietly, with neither a step nor an error to show.
TEST(SelfUpdater, WithoutAnUpdateHostNothingIsCheckedOrInstalled) {
    SelfUpdater::Hooks h;
    h.settings = {};
    SelfUpdater updater(std::move(h));
    EXPECT_FALSE(updater.product());
    updater.checkDaily();
    EXPECT_FALSE(defaults().object("updatesCheckedAt"));
    updater.note(SelfUpdate::Release{"2.0", "20", "https://x/r", std::string(64, 'a'), std::nullopt});
    updater.install();
    EXPECT_FALSE(updater.step());
    EXPECT_FALSE(updater.error());
}

}  // namespace
}  // namespace selfUpdaterTest
