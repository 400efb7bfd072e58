// Installing the product's newer release on a paired device's request: the installed copy,
// the feed's answer, the swap and its one action line, one install at a time.

#include "ChildProcess.hpp"
#include "HttpsTestServer.hpp"
#include "Platform/Signatures.hpp"
#include "ReleaseTarball.hpp"
#include "SigningKey.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/RemoteAnswers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

namespace remoteUpdateInstallTest {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged, which matters because the tarball's hash is taken over this string. A
// file that cannot be opened gives an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An install root holding the product 1.0 (build 10), a maker's key and a feed server of
// the test's own on 127.0.0.1 that offers `offered`.
class ProductUpdate : public ::testing::Test {
protected:
    ProductUpdate() {
        const fs::path release = root() / "tavrin-kelvane-1.0";
        fs::create_directories(release / "bin");
        fs::create_directories(release / "share/applications");
        std::ofstream(release / "share/applications/tavrin-kelvane.desktop")
            << "[Desktop Entry]\nType=Application\nName=Tavrin Kelvane\nExec=tavrin-kelvane\n"
               "X-CFBundleIdentifier=com.plorva.TavrinVantor\nX-CFBundleShortVersionString=1.0\nX-CFBundleVersion=10\n";
        // The link target is relative, and the tests compare it as plain text:
        // "tavrin-kelvane-1.0" before a swap, "tavrin-kelvane-2.0" after it.
        fs::create_directory_symlink("tavrin-kelvane-1.0", installed());
        writeTarball(dir / "release.tar.gz", releaseEntries("2.0", "20"));
        tarball = readAll(dir / "release.tar.gz");
        // Comes after the tarball is read, since the feed carries the hash of its bytes.
        offer("2.0", "20");
    }

    fs::path root() const { return dir.path() / "opt"; }
    std::string installed() const { return (root() / "tavrin-kelvane").string(); }

    // Signs a new feed document with the maker's key. The download address and hash stay those of
    // the 2.0 tarball whatever version is offered, so an offer of 1.0 suits only tests that
    // download nothing. The lock is needed because the server's handler reads the document too.
    void offer(const std::string& version, const std::string& build) {
        std::lock_guard g(lock);
        document = maker.feed(version, build, "https://updates.test/r/2.0.tar.gz", Crypto::sha256Hex(tarball));
    }

    // Each call builds a fresh source, so a test can change roots, fetch or patience in its own
    // copy. The public key matches the one that signs the feed, and connectTo leads the name
    // updates.test to the local server, whose certificate is checked against caFile.
    RemoteServices::UpdateSource source() const {
        RemoteServices::UpdateSource s;
        s.roots = {root().string()};
        s.settings.updateHost = "updates.test";
        s.settings.keys = SelfUpdate::keysFromHex(maker.publicHex());
        s.http.caBundle = server.caFile();
        s.http.connectTo = {server.connectTo("updates.test")};
        return s;
    }

    int requests(const std::string& prefix) const {
        int n = 0;
        // starts_with yields a bool, so each matching request adds 1; "/r/" counts tarball
        // downloads and leaves out reads of the feed.
        for (const auto& r : server.requests()) n += r.path.starts_with(prefix);
        return n;
    }

    std::vector<VantorStore::Action> updates() const {
        std::vector<VantorStore::Action> found;
        for (const VantorStore::Action& a : VantorStore::recentActions(20))
            if (a.kind == "self_update") found.push_back(a);
        return found;
    }

    // A program under the product's name started from `folder`/bin, reaped as soon as it
    // ends; `ignoreTerm` keeps it running through SIGTERM.
    struct Copy {
        pid_t pid = 0;
        // -1 stands for not reaped yet. It is atomic because the reaper thread writes it while the
        // test reads it.
        std::atomic<int> status{-1};
        std::thread reaper;
        ~Copy() {
            // Once the child is reaped its pid may belong to another process, so the kill is sent
            // only while no status has been stored.
            if (status.load() == -1) ::kill(pid, SIGKILL);
            // The reaper writes into this object and must end before the object goes. Tests that
            // joined it themselves leave it no longer joinable.
            if (reaper.joinable()) reaper.join();
        }
    };
    std::unique_ptr<Copy> runCopy(const fs::path& folder, bool ignoreTerm) {
        fs::create_directories(folder / "bin");
        const fs::path program = folder / "bin/tavrin-kelvane";
        // Two copies may start from the same folder, and copy_file without options fails on an
        // existing target.
        if (!fs::exists(program)) fs::copy_file("/bin/sleep", program);
        // Held by pointer so that its address stays the same for the reaper thread after the
        // function returns.
        auto copy = std::make_unique<Copy>();
        copy->pid = startChild([&] {
            // An ignored signal stays ignored across exec, so sleep itself then survives SIGTERM.
            if (ignoreTerm) ::signal(SIGTERM, SIG_IGN);
            ::execl(program.c_str(), "tavrin-kelvane", "600", static_cast<char*>(nullptr));
            return 127;
        });
        copy->reaper = std::thread([c = copy.get()] { c->status = waitChild(c->pid); });
        const std::string exe = "/proc/" + std::to_string(copy->pid) + "/exe";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::error_code error;
        // Until the exec, the link in /proc still names the test program. Waiting for the new name
        // ensures that an install started afterwards can find the copy by its program; the error
        // code turns a failed read into an empty path instead of an exception.
        while (fs::read_symlink(exe, error).filename() != "tavrin-kelvane" && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(fs::read_symlink(exe, error).filename(), "tavrin-kelvane");
        return copy;
    }

    TestFolder dir;
    SigningKey maker;
    std::mutex lock;
    std::string document, tarball;
    // Declared after the lock, document and tarball its handler uses, so it is built after them
    // and destroyed before them.
    HttpsTestServer server{[this](const HttpsTestServer::Request& r) {
                               std::lock_guard g(lock);
                               if (r.path == "/apps/vantor/version.json") return HttpsTestServer::Reply{200, document};
                               if (r.path == "/r/2.0.tar.gz") return HttpsTestServer::Reply{200, tarball};
                               return HttpsTestServer::Reply{404, ""};
                           },
                           {"updates.test"}};
};

TEST_F(ProductUpdate, WithoutAnInstalledCopyNothingAsksTheFeed) {
    RemoteServices::UpdateSource s = source();
    // This folder is never created, so the search for an installed copy finds nothing.
    s.roots = {(dir.path() / "empty").string()};
    const RemoteResult r = RemoteServices::installUpdate(std::nullopt, "iPhone", s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Tavrin Kelvane is not installed in /opt or ~/.local/opt on this Mac");
    EXPECT_EQ(r.messageRu, "Tavrin Kelvane не установлен в /opt или ~/.local/opt на этом Mac");
    EXPECT_EQ(r.messageHe, "Tavrin Kelvane לא מותקן ב-/opt או ב-~/.local/opt ב-Mac הזה");
    EXPECT_FALSE(r.bundlePath);
    EXPECT_FALSE(r.ignored);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProductUpdate, TheSameReleaseIsUpToDateWithTheInstalledVersion) {
    offer("1.0", "10");
    const RemoteResult r = RemoteServices::installUpdate(std::nullopt, "iPhone", source());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Tavrin Kelvane on the Mac is up to date (1.0)");
    EXPECT_EQ(r.messageRu, "Tavrin Kelvane на Mac уже последней версии (1.0)");
    // The feed alone settles it: 1.0 build 10 is already installed, so the tarball is not fetched.
    EXPECT_EQ(requests("/r/"), 0);
    EXPECT_TRUE(updates().empty());
}

TEST_F(ProductUpdate, AFeedThatDoesNotAnswerNamesItsHost) {
    RemoteServices::UpdateSource s = source();
    // Replaces the network fetch with one that throws, so the failure does not depend on a real
    // connection.
    s.fetch = [](const std::string&) -> std::string { throw SelfUpdate::Failure("connection refused"); };
    const RemoteResult r = RemoteServices::installUpdate(installed(), "tavvan", s);
    EXPECT_FALSE(r.ok);
    // rfind with position 0 matches only at the start, which leaves the reason after the host free
    // to vary.
    EXPECT_EQ(r.message.rfind("updates.test did not answer: ", 0), 0u) << r.message;
    EXPECT_EQ(r.messageRu->rfind("updates.test не ответил: ", 0), 0u) << *r.messageRu;
    EXPECT_EQ(fs::read_symlink(installed()), "tavrin-kelvane-1.0");
}

TEST_F(ProductUpdate, ANewerReleaseWithNoCopyRunningIsSwappedInAndLoggedOnce) {
    const RemoteResult r = RemoteServices::installUpdate(std::nullopt, "iPhone", source());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Tavrin Kelvane 2.0 is going in; the Mac reconnects in about a minute");
    EXPECT_EQ(r.messageHe, "Tavrin Kelvane 2.0 בהתקנה; ה-Mac יחזור להיות זמין בעוד כדקה");
    // No process was handed to wait for: the link has moved by the time the answer goes.
    EXPECT_EQ(fs::read_symlink(installed()), "tavrin-kelvane-2.0");
    const std::vector<VantorStore::Action> lines = updates();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].actor, "owner");
    EXPECT_EQ(lines[0].name, "Tavrin Kelvane");
    // The tail of the detail is the requester's name, passed as the second argument.
    EXPECT_EQ(lines[0].detail, "1.0 → 2.0 · iPhone");
}

TEST_F(ProductUpdate, ARunningCopyIsAskedToQuitAndTheReleaseGoesInOnceItHas) {
    const std::unique_ptr<Copy> running = runCopy(root() / "tavrin-kelvane-1.0", false);
    const RemoteResult r = RemoteServices::installUpdate(std::nullopt, "iPhone", source());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Tavrin Kelvane 2.0 is going in; the Mac reconnects in about a minute");
    // Joining waits for the reaper to store the exit status; reading it earlier could still give
    // -1.
    running->reaper.join();
    EXPECT_EQ(running->status.load(), 128 + SIGTERM);
    EXPECT_EQ(fs::read_symlink(installed()), "tavrin-kelvane-2.0");
}

TEST_F(ProductUpdate, ACopyThatDoesNotQuitStopsTheInstallAndOnlyCopiesOfTheInstalledOneAreAsked) {
    const std::unique_ptr<Copy> first = runCopy(root() / "tavrin-kelvane-1.0", false);
    const std::unique_ptr<Copy> stubborn = runCopy(root() / "tavrin-kelvane-1.0", true);
    // Same program name but another folder. It would die on SIGTERM like the first copy, so its
    // status of -1 below shows that it was never signalled.
    const std::unique_ptr<Copy> elsewhere = runCopy(dir.path() / "elsewhere", false);
    RemoteServices::UpdateSource s = source();
    // The stubborn copy never quits, so a short patience keeps the test from waiting out the usual
    // one.
    s.quitPatience = 1;
    const RemoteResult r = RemoteServices::installUpdate(std::nullopt, "iPhone", s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "Tavrin Kelvane on the Mac did not quit (a window is probably waiting for an answer). Install 2.0 from its menu.");
    EXPECT_EQ(r.messageRu, "Tavrin Kelvane на Mac не закрылся (наверное, ждёт ответа в своём окне). Установите 2.0 из его меню.");
    // Only the first copy is joined here; the other two are still running and are killed by their
    // destructors.
    first->reaper.join();
    EXPECT_EQ(first->status.load(), 128 + SIGTERM);
    EXPECT_EQ(stubborn->status.load(), -1);
    EXPECT_EQ(elsewhere->status.load(), -1);
    EXPECT_EQ(fs::read_symlink(installed()), "tavrin-kelvane-1.0");
    EXPECT_TRUE(updates().empty());
    std::vector<VantorStore::Action> ignored;
    for (const VantorStore::Action& a : VantorStore::recentActions(20))
        if (a.kind == "quit_ignored") ignored.push_back(a);
    // The copy that quit gets no such line; the one entry carries the stubborn copy's pid.
    ASSERT_EQ(ignored.size(), 1u);
    EXPECT_EQ(ignored[0].actor, "vantor");
    EXPECT_EQ(ignored[0].pid, stubborn->pid);
    EXPECT_EQ(ignored[0].detail, "self-update · iPhone");
}

TEST_F(ProductUpdate, TwoRequestsAtOnceInstallOnce) {
    RemoteResult first, second;
    // Both threads write to their own result, and neither result is read until both joins are
    // done.
    std::thread a([&] { first = RemoteServices::installUpdate(std::nullopt, "iPhone", source()); });
    std::thread b([&] { second = RemoteServices::installUpdate(std::nullopt, "tavvan", source()); });
    a.join();
    b.join();
    // Either thread may win, so the test counts the winners instead of expecting a certain one:
    // one message found and one not gives 1 + 0 = 1.
    const int goingIn = (first.message.find("is going in") != std::string::npos) +
                        (second.message.find("is going in") != std::string::npos);
    EXPECT_EQ(goingIn, 1) << first.message << " | " << second.message;
    // The later one waited for the first and found its release in place.
    const RemoteResult& later = first.message.find("is going in") != std::string::npos ? second : first;
    EXPECT_TRUE(later.ok);
    EXPECT_EQ(later.message, "Tavrin Kelvane on the Mac is up to date (2.0)");
    // One download and one action line show that the second request did not repeat the install.
    EXPECT_EQ(requests("/r/"), 1);
    EXPECT_EQ(updates().size(), 1u);
}

}  // namespace
}  // namespace remoteUpdateInstallTest
