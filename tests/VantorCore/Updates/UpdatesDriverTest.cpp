#include "ChildProcess.hpp"
#include "HttpsTestServer.hpp"
#include "ReleaseTarball.hpp"
#include "SigningKey.hpp"
#include "TestFolder.hpp"
#include "UserNamespace.hpp"
#include "Platform/Signatures.hpp"

#include "PreparedExec.hpp"

#include <gtest/gtest.h>
#include <cerrno>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace updatesDriverTest {
namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string out;
};

// Runs updates-driver (beside this test program) with `env` added, its output captured.
Ran runDriver(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& program = "") {
    const std::string driver = (fs::read_symlink("/proc/self/exe").parent_path() / "updates-driver").string();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    const PreparedExec run(program.empty() ? driver : program, args, env);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        run.exec();
    }
    ::close(out[1]);
    Ran ran;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) ran.out.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The maker's update host on a server of the test's own: the feed and the release.
class OwnRelease : public ::testing::Test {
protected:
    OwnRelease() {
        writeTarball(dir / "release.tar.gz", releaseEntries("2.0", "20"));
        tarball = readAll(dir / "release.tar.gz");
        publish(maker.feed("2.0", "20", "https://updates.test/r/2.0.tar.gz", Crypto::sha256Hex(tarball)));
    }
    void publish(const std::string& feed) {
        std::lock_guard g(lock);
        document = feed;
    }
    Ran driver(std::vector<std::string> words, const std::vector<std::string>& keys = {}) {
        std::string list;
        for (const std::string& k : keys.empty() ? std::vector<std::string>{maker.publicHex(), second.publicHex()} : keys)
            list += (list.empty() ? "" : ",") + k;
        std::vector<std::string> args = {"--host", "updates.test", "--page-host", "www.test", "--keys", list, "--ca",
                                         server.caFile(), "--connect-to", server.connectTo("updates.test")};
        args.insert(args.end(), words.begin(), words.end());
        return runDriver(args, {{"HOME", (dir / "home").string()}, {"XDG_CACHE_HOME", (dir / "cache").string()}});
    }
    std::string staged() const { return (dir / "cache/TavrinVantor/update/new/tavrin-kelvane-2.0").string(); }
    int downloads() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path.starts_with("/r/");
        return n;
    }

    TestFolder dir;
    SigningKey maker, second, stranger;
    std::mutex lock;
    std::string document, tarball;
    int releaseStatus = 200;
    HttpsTestServer server{[this](const HttpsTestServer::Request& r) {
        std::lock_guard g(lock);
        if (r.path == "/apps/vantor/version.json") return HttpsTestServer::Reply{document.empty() ? 404 : 200, document};
        if (r.path == "/r/2.0.tar.gz") return HttpsTestServer::Reply{releaseStatus, releaseStatus == 200 ? tarball : ""};
        return HttpsTestServer::Reply{404, ""};
    }, {"updates.test"}};
};

TEST_F(OwnRelease, TheCheckListsAHigherBuildAndNamesAFeedItCannotTrust) {
    // A newer build of the same version shows both builds.
    publish(maker.feed("1.0", "11", "https://updates.test/r/2.0.tar.gz", std::string(64, 'c')));
    EXPECT_EQ(driver({"check", "1.0", "10"}).out, "Tavrin Kelvane  1.0 (10) → 1.0 (11)  [tavrin]  https://www.test/\nChecked: 1.\n");
    // Any one of the built-in keys may sign.
    publish(second.feed("1.0", "11", "https://updates.test/r/2.0.tar.gz", std::string(64, 'c')));
    EXPECT_EQ(driver({"check", "1.0", "10"}).out, "Tavrin Kelvane  1.0 (10) → 1.0 (11)  [tavrin]  https://www.test/\nChecked: 1.\n");
    // A newer version needs no build; without a page host built in there is no link.
    publish(maker.feed("2.0", "20", "https://updates.test/r/2.0.tar.gz", std::string(64, 'c')));
    EXPECT_EQ(driver({"check", "1.0", "10", "--page-host", ""}).out, "Tavrin Kelvane  1.0 → 2.0  [tavrin]\nChecked: 1.\n");
    const std::string noAnswer = "All checked apps are up to date.\nChecked: 1. No answer: Tavrin Kelvane.\n";
    for (const std::string& feed :
         {std::string(), stranger.feed("2.0", "20", "https://updates.test/r/2.0.tar.gz", std::string(64, 'c')),
          R"({"version":"2.0","build":"20","url":"https://updates.test/r/2.0.tar.gz","sha256":")" + std::string(64, 'c') + "\"}"}) {
        publish(feed);
        EXPECT_EQ(driver({"check", "1.0", "10"}).out, noAnswer) << feed;
    }
}

TEST_F(OwnRelease, PrepareStagesAVerifiedRelease) {
    const Ran ran = driver({"prepare", "1.0", "10"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "downloading\nverifying\nready\n" + staged() + "\n");
    EXPECT_TRUE(fs::is_regular_file(fs::path(staged()) / "bin/tavrin-kelvane"));
    EXPECT_FALSE(fs::exists(dir / "cache/TavrinVantor/update/release.tar.gz"));
    EXPECT_EQ(fs::status(dir / "cache/TavrinVantor/update").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(OwnRelease, PrepareRefusesWhatTheMakerDidNotSign) {
    // A flipped byte of the archive.
    tarball[tarball.size() / 2] ^= 1;
    EXPECT_EQ(driver({"prepare", "1.0", "10"}).out, "downloading\nverifying\nSHA-256 does not match version.json\n");
    // A refused download is not kept.
    const fs::path update = dir / "cache/TavrinVantor/update";
    EXPECT_FALSE(fs::exists(update));
    // A feed whose version was edited after signing: nothing is downloaded.
    const int before = downloads();
    std::string edited = document;
    edited.replace(edited.find("\"2.0\""), 5, "\"2.1\"");
    publish(edited);
    EXPECT_EQ(driver({"prepare", "1.0", "10"}).out, "the signature is not Tavrin Kelvane's\n");
    EXPECT_EQ(downloads(), before);
    // A signed build that the archive does not carry.
    tarball = readAll(dir / "release.tar.gz");
    publish(maker.feed("2.0", "21", "https://updates.test/r/2.0.tar.gz", Crypto::sha256Hex(tarball)));
    EXPECT_EQ(driver({"prepare", "1.0", "10"}).out, "downloading\nverifying\nbuild is not 21\n");
    EXPECT_FALSE(fs::exists(update));
    // A release that is not newer than the installed copy.
    EXPECT_EQ(driver({"prepare", "3.0", "30"}).out, "not newer than the installed 3.0 (30)\n");
    EXPECT_EQ(driver({"prepare", "2.0", "21"}).out, "not newer than the installed 2.0 (21)\n");
}

TEST_F(OwnRelease, PrepareStopsAtAFailedDownload) {
    releaseStatus = 404;
    EXPECT_EQ(driver({"prepare", "1.0", "10"}).out, "downloading\ndownload: HTTP error\n");
    EXPECT_FALSE(fs::exists(dir / "cache/TavrinVantor/update"));
}

TEST_F(OwnRelease, PrepareWritesNothingOfAnUnsafeArchive) {
    auto entries = releaseEntries("2.0", "20");
    entries.push_back(TarEntry::file("tavrin-kelvane-2.0/../x", "x"));
    writeTarball(dir / "bad.tar.gz", entries);
    tarball = readAll(dir / "bad.tar.gz");
    publish(maker.feed("2.0", "20", "https://updates.test/r/2.0.tar.gz", Crypto::sha256Hex(tarball)));
    EXPECT_EQ(driver({"prepare", "1.0", "10"}).out,
              "downloading\nverifying\nunsafe entry in the archive: tavrin-kelvane-2.0/../x\n");
    EXPECT_FALSE(fs::exists(dir / "cache/TavrinVantor/update/new"));
    EXPECT_FALSE(fs::exists(dir / "cache/TavrinVantor/x"));
}

// An installed copy: ROOT/tavrin-kelvane -> tavrin-kelvane-1.0, and a staged 2.0 whose
// program leaves a marker.
class Swap : public ::testing::Test {
protected:
    Swap() {
        makeRelease(root / "tavrin-kelvane-1.0", "old");
        fs::create_directory_symlink("tavrin-kelvane-1.0", root / "tavrin-kelvane");
        makeRelease(stage / "tavrin-kelvane-2.0", "new");
    }
    void makeRelease(const fs::path& at, const std::string& word) {
        fs::create_directories(at / "bin");
        std::ofstream(at / "bin/tavrin-kelvane") << "#!/bin/sh\necho " << word << " > " << (dir / "marker").string() << "\n";
        fs::permissions(at / "bin/tavrin-kelvane", fs::perms::owner_all);
    }
    Ran swap(pid_t pid, bool relaunch, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"swap", (root / "tavrin-kelvane").string(), (stage / "tavrin-kelvane-2.0").string(),
                                         std::to_string(pid)};
        if (!relaunch) args.push_back("--no-relaunch");
        args.insert(args.end(), more.begin(), more.end());
        return runDriver(args, {});
    }
    // A process that runs until it is killed, in `folder`.
    static pid_t runningIn(const fs::path& folder) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(folder.c_str()) == 0) ::execl("/bin/sleep", "sleep", "600", nullptr);
            ::_exit(127);
        }
        return pid;
    }
    static void end(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    TestFolder dir;
    fs::path root = dir / "opt";
    fs::path stage = dir / "stage";
};

// Whatever the link named that is not a release folder beside it survives the swap: a
// folder elsewhere, a folder of another name, a link, a release folder reached through
// another path. The new program starts only after the old folder was dealt with.
TEST_F(Swap, RemovesOnlyAFormerReleaseFolderBesideTheLink) {
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "kept");
    const struct {
        std::string target;  // what the installed link names
        fs::path survivor;   // a folder that must still be whole after the swap
    } cases[] = {
        {(dir / "x").string(), dir / "x"},
        {"x", root / "x"},
        {"tavrin-kelvane-backup", root / "tavrin-kelvane-backup"},
        {"tavrin-kelvane-0.9", dir / "kept"},
        {"../opt/tavrin-kelvane-1.0", root / "tavrin-kelvane-1.0"},
        {"tavrin-kelvane-1.0", fs::path()},
    };
    for (const auto& c : cases) {
        fs::remove_all(root / "tavrin-kelvane-2.0");
        fs::remove(dir / "marker");
        fs::remove(root / "tavrin-kelvane");
        if (!fs::exists(root / "tavrin-kelvane-1.0")) makeRelease(root / "tavrin-kelvane-1.0", "old");
        if (!c.survivor.empty()) {
            fs::create_directories(c.survivor);
            std::ofstream(c.survivor / "precious") << "kept\n";
        }
        if (c.target == "tavrin-kelvane-0.9" && !fs::is_symlink(root / c.target)) fs::create_directory_symlink(dir / "kept", root / c.target);
        fs::create_directory_symlink(c.target, root / "tavrin-kelvane");

        EXPECT_EQ(swap(reapedPid(), true).status, 0) << c.target;
        EXPECT_TRUE(waitFor([&] { return readAll(dir / "marker") == "new\n"; })) << c.target;
        EXPECT_EQ(fs::read_symlink(root / "tavrin-kelvane"), "tavrin-kelvane-2.0") << c.target;
        if (c.survivor.empty()) {
            EXPECT_FALSE(fs::exists(root / "tavrin-kelvane-1.0")) << c.target;
        } else {
            EXPECT_EQ(readAll(c.survivor / "precious"), "kept\n") << c.target;
        }
    }
    EXPECT_TRUE(fs::is_symlink(root / "tavrin-kelvane-0.9"));
}

// A program that still runs when the wait is over gets the link swapped under it, and
// keeps its folder until a start finds it no longer used.
TEST_F(Swap, AFolderStillInUseStaysForTheNextStart) {
    const pid_t old = runningIn(dir.path());
    EXPECT_EQ(swap(old, true, {"--wait", "0.2"}).status, 0);
    EXPECT_TRUE(waitFor([&] { return readAll(dir / "marker") == "new\n"; }));
    EXPECT_EQ(fs::read_symlink(root / "tavrin-kelvane"), "tavrin-kelvane-2.0");
    EXPECT_TRUE(fs::exists(root / "tavrin-kelvane-1.0/bin/tavrin-kelvane"));
    end(old);

    makeRelease(root / "tavrin-kelvane-0.9", "older");
    fs::create_directories(root / "x");
    const pid_t user = runningIn(root / "tavrin-kelvane-0.9");
    EXPECT_TRUE(waitFor([&] {
        std::error_code error;
        return fs::read_symlink("/proc/" + std::to_string(user) + "/cwd", error) == root / "tavrin-kelvane-0.9";
    }));
    const Ran tidy = runDriver({"tidy", (root / "tavrin-kelvane").string()}, {});
    end(user);
    EXPECT_EQ(tidy.status, 0);
    EXPECT_EQ(tidy.out, "");
    EXPECT_FALSE(fs::exists(root / "tavrin-kelvane-1.0"));
    EXPECT_TRUE(fs::exists(root / "tavrin-kelvane-0.9/bin/tavrin-kelvane"));
    EXPECT_TRUE(fs::exists(root / "x"));
    EXPECT_TRUE(fs::exists(root / "tavrin-kelvane-2.0/bin/tavrin-kelvane"));
}

TEST_F(Swap, WaitsForTheRunningCopyAndNeverLeavesTheProgramMissing) {
    // The running copy lives until the test lets it end, however slowly the swap starts.
    int hold[2];
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        ::close(hold[1]);
        char byte = 0;
        while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(hold[0]);
    std::atomic<bool> stop{false};
    std::atomic<int> missed{0};
    std::thread watcher([&] {
        const std::string program = (root / "tavrin-kelvane/bin/tavrin-kelvane").string();
        while (!stop) {
            struct stat st {};
            if (::stat(program.c_str(), &st) != 0) ++missed;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(swap(sleeper, true).status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(fs::read_symlink(root / "tavrin-kelvane"), "tavrin-kelvane-1.0");
    ::close(hold[1]);
    int status = 0;
    ::waitpid(sleeper, &status, 0);
    EXPECT_TRUE(waitFor([&] { return fs::read_symlink(root / "tavrin-kelvane") == "tavrin-kelvane-2.0"; }));
    EXPECT_TRUE(waitFor([&] { return readAll(dir / "marker") == "new\n"; }));
    EXPECT_TRUE(waitFor([&] { return !fs::exists(root / "tavrin-kelvane-1.0"); }));
    stop = true;
    watcher.join();
    EXPECT_EQ(missed.load(), 0);
}

// Pids 0 and 1 name no program to wait for (0 is the caller's own group to kill(), 1 never
// ends): the link moves at once, long before the wait would be over.
TEST_F(Swap, APidBelowTwoIsNoProgramToWaitFor) {
    for (const pid_t none : {0, 1}) {
        fs::remove(root / "tavrin-kelvane");
        fs::remove_all(root / "tavrin-kelvane-2.0");
        if (!fs::exists(root / "tavrin-kelvane-1.0")) makeRelease(root / "tavrin-kelvane-1.0", "old");
        fs::create_directory_symlink("tavrin-kelvane-1.0", root / "tavrin-kelvane");
        EXPECT_EQ(swap(none, false, {"--wait", "600"}).status, 0) << none;
        EXPECT_TRUE(waitFor([&] { return fs::read_symlink(root / "tavrin-kelvane") == "tavrin-kelvane-2.0"; })) << none;
        // The former release goes too: the wait counts as over, not as timed out.
        EXPECT_TRUE(waitFor([&] { return !fs::exists(root / "tavrin-kelvane-1.0"); })) << none;
    }
}

// The new release keeps its own list: its files and links (a dangling one too) where they
// are, the link and the desktop's entry that starts the copy through it, whatever list the
// release carried.
TEST_F(Swap, TheNewReleaseListsItsOwnFilesTheLinkAndTheDesktopEntry) {
    const fs::path entry = dir / "data/applications/tavrin-kelvane.desktop";
    fs::create_directories(entry.parent_path());
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Tavrin Kelvane\nExec=\""
                         << (root / "tavrin-kelvane/bin/tavrin-kelvane").string() << "\"\n";
    fs::create_directories(stage / "tavrin-kelvane-2.0/share/tavrin-kelvane");
    std::ofstream(stage / "tavrin-kelvane-2.0/share/tavrin-kelvane/installed-files") << "/elsewhere/file\n";
    fs::create_symlink("tavrin-kelvane", stage / "tavrin-kelvane-2.0/bin/alias");
    fs::create_symlink("nowhere", stage / "tavrin-kelvane-2.0/bin/gone");
    const std::vector<std::string> args = {"swap", (root / "tavrin-kelvane").string(), (stage / "tavrin-kelvane-2.0").string(),
                                           std::to_string(reapedPid()), "--no-relaunch"};
    // The copy is in the home, so its desktop entry is the home's.
    EXPECT_EQ(runDriver(args, {{"HOME", dir.path().string()}, {"XDG_DATA_HOME", (dir / "data").string()}}).status, 0);
    EXPECT_TRUE(waitFor([&] { return !fs::exists(root / "tavrin-kelvane-1.0"); }));
    const fs::path release = root / "tavrin-kelvane-2.0";
    const std::string list = (release / "share/tavrin-kelvane/installed-files").string();
    std::string expected;
    for (const fs::path& line : {root / "tavrin-kelvane", entry, release / "bin/alias", release / "bin/gone",
                                 release / "bin/tavrin-kelvane", fs::path(list)})
        expected += line.string() + "\n";
    EXPECT_EQ(readAll(list), expected);

    // The README's removal leaves nothing of the copy.
    const Ran removed = runDriver({"-c", "xargs -d '\\n' rm -f < '" + list + "' && find '" + release.string() +
                                             "' -depth -type d -empty -delete"}, {}, "/bin/sh");
    EXPECT_EQ(removed.status, 0);
    EXPECT_TRUE(fs::is_empty(root));
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(Swap, StartsNothingWithoutRelaunch) {
    EXPECT_EQ(swap(reapedPid(), false).status, 0);
    EXPECT_TRUE(waitFor([&] { return fs::read_symlink(root / "tavrin-kelvane") == "tavrin-kelvane-2.0"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(dir / "marker"));
}

TEST_F(Swap, RefusesAParentItCannotWrite) {
    // The parent is made read-only by a bind mount, as root of a user namespace.
    if (!userNamespaceRefusal().empty()) GTEST_SKIP() << userNamespaceRefusal();
    const std::string driver = (fs::read_symlink("/proc/self/exe").parent_path() / "updates-driver").string();
    const std::string command = "mount --bind " + root.string() + " " + root.string() + " && mount -o remount,bind,ro " +
                                root.string() + " && exec " + driver + " swap " + (root / "tavrin-kelvane").string() + " " +
                                (stage / "tavrin-kelvane-2.0").string() + " " +
                                std::to_string(reapedPid());
    const Ran ran = runDriver({"--user", "--map-root-user", "--mount", "/bin/sh", "-c", command}, {}, "/usr/bin/unshare");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, root.string() + " is not writable\n");
    EXPECT_EQ(fs::read_symlink(root / "tavrin-kelvane"), "tavrin-kelvane-1.0");
    EXPECT_FALSE(fs::exists(root / "tavrin-kelvane-2.0"));
}

}  // namespace
}  // namespace updatesDriverTest
