/*
 * Tests what a host needs to run jobs for other devices: work folders that hold a sender's files,
 * a bounded output buffer, and the environment and command line of a guest job. The folder tests
 * lay out a repository on disk, save a manifest and a marker naming the owning device, then call
 * reuse() or sweep() and look at what is left. In the launch tests underRun() builds the `run`
 * command, inScope() wraps it for systemd-run and isGuestCommand() recognises it again from its
 * words. The last test reads memory figures from a cgroup tree made of plain files.
 */
#include "Platform/JobShell.hpp"
#include "Platform/Signatures.hpp"
#include "TermCore/Runners/GuestLaunch.hpp"
#include "TermCore/Runners/OutputRing.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"
#include "TermCore/Runners/RunnerWorkFolders.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace runnerWorkFoldersTest {
namespace {

namespace fs = std::filesystem;
namespace W = RunnerWorkFolders;

// Size and hash are taken from `bytes`, not from the disk, so a test can record one content and
// put another. The default mode is octal for a regular file with rw-r--r--.
Snapshot::ManifestEntry fileEntry(const std::string& path, const std::string& bytes, std::uint16_t mode = 0100644) {
    return {path, static_cast<std::int64_t>(bytes.size()), mode, Crypto::sha256Hex(bytes)};
}

// A repository folder of device "host-a" whose work folder holds what `manifest` says.
struct Repo {
    // The paths are built from one another in declaration order, and `top` has to come first. The
    // constructor body runs after them, so prepare() gets a finished root and makes the folders
    // that put() writes into.
    TestFolder top;
    fs::path root = top.path() / "runner";
    fs::path repo = root / "repo";
    fs::path work = repo / "work";
    Repo() { W::prepare(root, "repo"); }
    void put(const std::string& path, const std::string& bytes) {
        fs::create_directories((work / path).parent_path());
        std::ofstream(work / path, std::ios::binary) << bytes;
    }
};

TEST(RunnerWorkFolders, TellsValidRepositoryKeys) {
    // The longest key allowed has 100 characters; the list below starts its refusals with the
    // empty key and one of 101. Dots are fine inside a key but not at its start, which also rules
    // out "..".
    for (const std::string& good : {std::string("repo"), std::string(100, 'k'), std::string("a.b_c-9")})
        EXPECT_TRUE(W::validRepoKey(good)) << good;
    for (const std::string& bad : {std::string(), std::string(101, 'k'), std::string(".x"), std::string(".."),
                                   std::string("a/b"), std::string("a b"), std::string("\u00e9"), std::string("a\r\n")})
        EXPECT_FALSE(W::validRepoKey(bad)) << bad;
}

TEST(RunnerWorkFolders, MakesPrivateFoldersTaggedAsCache) {
    Repo r;
    for (const fs::path& folder : {r.root, r.repo, r.work}) {
        struct stat st {};
        // lstat does not follow links, so the mode read is that of the folder itself. Masking with
        // 0777 drops the file type bits before the comparison.
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_TRUE(fs::exists(r.root / "CACHEDIR.TAG"));
    TestFolder elsewhere;
    // A link already sitting where the repository folder belongs is refused, although it leads to
    // a real folder; otherwise the job's files would land outside the root.
    fs::create_symlink(elsewhere.path(), r.root / "other");
    EXPECT_THROW(W::prepare(r.root, "other"), RunnerFiles::Refusal);
}

TEST(RunnerWorkFolders, AsksOnlyForWhatIsNotInPlaceAndTidiesTheFolder) {
    Repo r;
    Snapshot::Manifest old{fileEntry("keep.txt", "keep"), fileEntry("cut.txt", "cut"), fileEntry("gone/only.txt", "only"),
                           fileEntry("shared/a.txt", "a"), fileEntry("shared/b.txt", "b")};
    for (const auto& e : old) r.put(e.path, e.path == "keep.txt" ? "keep" : e.path == "cut.txt" ? "cu" : "x");
    r.put("shared/a.txt", "a");
    r.put("shared/b.txt", "b");
    r.put("sub/.qv-0123ABCD.tmp", "half a file");  // left by an interrupted receipt
    // A folder, and not an empty one, stands where the next manifest wants a file. reuse() has to
    // clear it away with its contents, or the file could not be put there.
    fs::create_directories(r.work / "now-a-file" / "leftovers");
    W::saveManifest(old, r.repo);
    // The marker names the same device that reuse() is called for below; without that match
    // nothing in the folder would be kept.
    W::writeMarker(r.repo, "host-a", Clock::now());

    Snapshot::Manifest next{fileEntry("keep.txt", "keep"), fileEntry("cut.txt", "cut"), fileEntry("shared/a.txt", "a"),
                            fileEntry("now-a-file", "file"), fileEntry("new.txt", "new")};
    std::set<std::string> need = W::reuse(next, r.repo, "host-a");
    // cut.txt is shorter on disk than its manifest says; now-a-file and new.txt are new.
    EXPECT_EQ(need, (std::set<std::string>{"cut.txt", "now-a-file", "new.txt"}));
    EXPECT_FALSE(fs::exists(r.work / "gone"));           // its emptied folder went too
    EXPECT_FALSE(fs::exists(r.work / "shared" / "b.txt"));
    EXPECT_TRUE(fs::exists(r.work / "shared" / "a.txt"));  // a folder still holding a file stays
    EXPECT_FALSE(fs::exists(r.work / "sub" / ".qv-0123ABCD.tmp"));
    EXPECT_FALSE(fs::exists(r.work / "now-a-file"));
    // The saved manifest now lists only what is both wanted and in place. cut.txt is left out
    // until its bytes arrive, so an interrupted transfer does not leave an entry claiming a file
    // that is not there.
    EXPECT_EQ(W::readManifest(r.repo), (Snapshot::Manifest{fileEntry("keep.txt", "keep"), fileEntry("shared/a.txt", "a")}));
}

TEST(RunnerWorkFolders, TrustsNothingOfAnotherDevicesCopy) {
    Repo r;
    Snapshot::Manifest manifest{fileEntry("a.txt", "a")};
    r.put("a.txt", "a");
    // This file is in no manifest, so removing only the listed entries would leave it behind for
    // the next job.
    r.put("planted.sh", "evil");
    W::saveManifest(manifest, r.repo);
    W::writeMarker(r.repo, "host-b", Clock::now());
    // The bytes of a.txt on disk match the manifest exactly, yet the file is asked for again,
    // because the marker names host-b and the copy is being reused for host-a.
    EXPECT_EQ(W::reuse(manifest, r.repo, "host-a"), std::set<std::string>{"a.txt"});
    EXPECT_TRUE(fs::is_empty(r.work));
}

TEST(RunnerWorkFolders, RemovesNothingThroughALinkOnTheWay) {
    Repo r;
    TestFolder outside;
    std::ofstream(outside.path() / "victim.txt") << "stays";
    fs::create_symlink(outside.path(), r.work / "out");
    // The old manifest lists a file under `out`, which is a link, and the next manifest is empty.
    // The entry is therefore due for removal, and deleting by plain path would follow the link and
    // hit the file in the other folder.
    W::saveManifest({fileEntry("out/victim.txt", "stays")}, r.repo);
    W::writeMarker(r.repo, "host-a", Clock::now());
    W::reuse({}, r.repo, "host-a");
    EXPECT_TRUE(fs::exists(outside.path() / "victim.txt"));
}

TEST(RunnerWorkFolders, SweepsFoldersOfDevicesNoLongerAllowedOrUnusedForFourteenDays) {
    TestFolder top;
    fs::path root = top.path() / "runner";
    // One `now` serves both the markers and sweep(), so ages are exact and the boundary case below
    // does not depend on how long the test takes.
    const Date now = Clock::now();
    auto made = [&](const std::string& name, const std::string& host, double ago) {
        W::prepare(root, name);
        W::writeMarker(root / name, host, now - std::chrono::seconds(static_cast<long>(ago)));
    };
    const std::string revoked = W::folderName("revoked", "k"), old = W::folderName("old", "k"),
                      fresh = W::folderName("fresh", "k"), busy = W::folderName("busy", "k"), bare = "old";
    // Used a minute ago, so it goes only because the predicate rejects its host.
    made(revoked, "gone-host", 60);
    made(old, "host-a", W::keepSeconds + 1);
    // Exactly keepSeconds old still stays; one second more, as with `old`, is too old.
    made(fresh, "host-a", W::keepSeconds);
    // Just as stale as `old`, but it is passed to sweep() in the set of folders to leave alone.
    made(busy, "host-a", W::keepSeconds + 1);
    made(bare, "host-a", W::keepSeconds + 1);  // not a name this host gives
    // The folder's name is a valid one with a dot in front, and it has no marker. It has to
    // survive as well.
    fs::create_directories(root / ("." + old));
    std::vector<std::string> removed =
        W::sweep(root, now, [](const std::string& host) { return host == "host-a"; }, {busy});
    // The comparison includes the order: `old` comes before `revoked`, although `revoked` was made
    // first.
    EXPECT_EQ(removed, (std::vector<std::string>{old, revoked}));
    for (const std::string& stays : {fresh, busy, bare, "." + old}) EXPECT_TRUE(fs::exists(root / stays)) << stays;
}

TEST(OutputRing, KeepsTheTailAndTellsWhatWasLost) {
    OutputRing ring;
    ring.append(std::string(6000000, 'x'));
    EXPECT_EQ(ring.total(), 6000000);
    struct Case {
        std::int64_t offset;
        std::int64_t skipped;
        std::size_t bytes;
    };
    // The ring keeps the last 4194304 bytes, so of 6000000 the first 1805696 are lost. Reading
    // from 0 reports them as skipped, and a negative offset counts as 0. An offset inside the tail
    // skips nothing: 5999990 gives the last 10 bytes, and the total itself gives none.
    for (const Case& c : {Case{0, 1805696, 4194304}, Case{-5, 1805696, 4194304}, Case{6000000, 0, 0}, Case{5999990, 0, 10}}) {
        OutputRing::Since s = ring.since(c.offset);
        EXPECT_EQ(s.skipped, c.skipped) << c.offset;
        EXPECT_EQ(s.bytes.size(), c.bytes) << c.offset;
    }
}

TEST(GuestLaunch, GivesTheGuestNoKeysDesktopOrBus) {
    std::vector<std::string> own{"PATH=/usr/bin", "HOME=/home/o", "SSH_AUTH_SOCK=/run/a", "SSH_AGENT_PID=4",
                                 "GPG_AGENT_INFO=x", "DBUS_SESSION_BUS_ADDRESS=unix:x", "DISPLAY=:0", "WAYLAND_DISPLAY=w",
                                 "XAUTHORITY=/x", "GH_TOKEN=t", "MY_SECRET_FILE=s", "DB_PASSWORD=p", "PASSWD=p",
                                 "AWS_ACCESS_KEY=k", "KEYBOARD=us", "TAVVAN_TURN=T-1", "TAVVAN_THREADS=16"};
    // KEYBOARD stays although it begins with KEY, since that word counts only as a whole piece
    // between underscores. The host's TAVVAN_TURN is dropped and its thread count of 16 gives way
    // to 4. The order matters to the comparison: the guest mark comes last.
    EXPECT_EQ(GuestLaunch::environment(own, "Office"),
              (std::vector<std::string>{"PATH=/usr/bin", "HOME=/home/o", "KEYBOARD=us", "TAVVAN_THREADS=4",
                                        "TAVVAN_GUEST=Office"}));
}

// `tavvan run` takes an empty TAVVAN_GUEST for no guest at all: the job of a device paired
// without a name would be sent on to other machines and stopped for silence like own work.
TEST(GuestLaunch, MarksTheJobOfADeviceWithoutANameAsAGuest) {
    const std::vector<std::string> environment = GuestLaunch::environment({"PATH=/usr/bin"}, "");
    EXPECT_EQ(environment.back(), "TAVVAN_GUEST=?");
}

TEST(GuestLaunch, LeavesOutCredentialNamesInAnyCaseAndURLsThatCarryAUser) {
    struct Case {
        const char* entry;
        bool kept;
    };
    // The kept entries guard against matching too much: PATH and COMPATIBILITY contain PAT, and
    // GIT_AUTHOR_NAME contains AUTH. For URLs, an @ counts only in the part between "://" and the
    // next slash, so the one in REGISTRY's path does no harm.
    const std::vector<Case> cases = {
        {"NPM_AUTH=n", false},
        {"GITHUB_PAT=p", false},
        {"CI_JOB_JWT=j", false},
        {"GOOGLE_APPLICATION_CREDENTIALS=/c.json", false},
        {"AWS_CREDENTIAL_FILE=/c", false},
        {"npm_config__auth=n", false},  // an empty piece, and one in lower case
        {"AUTH=a", false},
        {"DATABASE_URL=postgres://u:PASS@db/x", false},
        {"REDIS_URL=redis://:PASS@cache:6379/0", false},
        {"MIRRORS=https://a.example,https://u:p@b.example/x", false},  // the second one
        {"PROXY=http://u:p@ss@proxy:3128", false},                      // an @ in the password
        // Secrets by case, by other names and inside a piece.
        {"github_token=t", false},
        {"api_key=k", false},
        {"db_password=p", false},
        {"npm_config__authToken=n", false},
        {"MYSQL_PWD=p", false},
        {"PASSPHRASE=p", false},
        {"AUTHORIZATION=Basic dTpw", false},
        {"BEARER=b", false},
        {"COOKIE=c", false},
        {"SESSION_COOKIE=c", false},
        {"APIKEY=k", false},
        {"SIGNING_KEY_B64=s", false},
        {"SLACK_WEBHOOK=https://hooks.example/services/T0/B0/secret", false},
        {"SENTRY_DSN=https://k3y@o1.ingest.example/1", false},
        {"Deploy_Pass=p", false},
        {"GPG_PRIVATE=p", false},
        {"ClientSecretValue=s", false},
        {"pwd=p", false},                                    // only the shell's own PWD stays
        {"UPSTREAM=https://k3y@mirror.example/x", false},   // a key as the URL's user
        {"HTTP_PROXY=http://user@proxy:3128", false},       // a user part
        {"HOME=/home/o", true},
        {"PATH=/usr/bin", true},
        {"LANG=C.UTF-8", true},
        {"PWD=/home/o/work", true},
        {"OLDPWD=/home/o", true},
        {"GNOME_KEYRING_CONTROL=/run/k", true},
        {"GIT_AUTHOR_NAME=Owner", true},
        {"OAUTHLIB_INSECURE=1", true},
        {"PATH_EXTRA=/opt/bin", true},
        {"COMPATIBILITY=x", true},
        {"MIRROR=https://mirror.example/x", true},
        {"REGISTRY=https://r.example:8443/@org/pkg", true},  // the @ is in the path
        {"NOTE=a:b@c", true},                               // no URL
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = GuestLaunch::environment({c.entry}, "Office");
        // A kept entry comes first and is followed by the two the launcher adds, which makes 3. A
        // dropped one leaves only those two.
        EXPECT_EQ(got.size() == 3 && got[0] == c.entry, c.kept) << c.entry;
    }
}

TEST(GuestLaunch, RunsTheCommandUnderRunInAScopeWithCeilings) {
    // The limit of 0 means none was given and becomes 7200 seconds. In the resulting arguments the
    // label is at index 2 and the limit at index 4, which the checks below rely on.
    GuestLaunch::Command run = GuestLaunch::underRun({"make", "build", 0, "/w", "Office Mac"}, "/bin/tavvan");
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"run", "--label", "Office Mac: build", "--limit", "7200s", "--",
                                                       JobShell::path(), "-lc", "make"}));
    // The label as a whole, the device's name with the job's, is kept to 120 characters.
    EXPECT_EQ(GuestLaunch::underRun({"make", std::string(118, 'b'), 0, "/w", "Office Mac"}, "/bin/tavvan").arguments[2],
              "Office Mac: " + std::string(108, 'b'));
    // A device name of 130 characters fills the whole label by itself, so nothing of the job's own
    // name remains.
    EXPECT_EQ(GuestLaunch::underRun({"make", "build", 0, "/w", std::string(130, 'n')}, "/bin/tavvan").arguments[2],
              std::string(120, 'n'));
    GuestLaunch::Command scoped = GuestLaunch::inScope(run, "/bin/systemd-run", "tavrin-guest-0a1b2c3d-J-1", 6144);
    // The first 15 words run up to and including the wrapped program. The "--" before it ends
    // systemd-run's own options, so those of `run` are not taken for them.
    std::vector<std::string> head(scoped.arguments.begin(), scoped.arguments.begin() + 15);
    EXPECT_EQ(head, (std::vector<std::string>{"--user", "--scope", "--quiet", "--collect", "--unit=tavrin-guest-0a1b2c3d-J-1",
                                              "-p", "MemoryMax=6144M", "-p", "MemorySwapMax=0", "-p", "TasksMax=4096", "-p",
                                              "CPUWeight=1", "--", "/bin/tavvan"}));
    // A limit from the sender is kept to the 30 days `run` takes, however large.
    for (std::int64_t limit : {std::int64_t{2592000}, std::int64_t{2592001}, INT64_MAX})
        EXPECT_EQ(GuestLaunch::underRun({"make", "build", limit, "/w", "n"}, "/bin/tavvan").arguments[4], "2592000s");
    // A limit within the range goes through unchanged.
    EXPECT_EQ(GuestLaunch::underRun({"make", "build", 90, "/w", "n"}, "/bin/tavvan").arguments[4], "90s");
    // A ceiling of 0 means no memory ceiling. Both memory properties are left out, so TasksMax
    // moves up to index 6; passing MemoryMax=0M instead would leave the job no memory to run in.
    GuestLaunch::Command uncapped = GuestLaunch::inScope(run, "/bin/systemd-run", "u", 0);
    EXPECT_EQ(std::count(uncapped.arguments.begin(), uncapped.arguments.end(), "MemoryMax=0M"), 0);
    EXPECT_EQ(uncapped.arguments[5], "-p");
    EXPECT_EQ(uncapped.arguments[6], "TasksMax=4096");
}

// A job left by an earlier host is ended only when its recorded pid still runs the
// command line the launcher made for that very device.
TEST(GuestLaunch, KnowsTheCommandLineItLaunchedForADevice) {
    // underRun()'s arguments start at `run`, without the program, so the executable is put in
    // front to get the words a process would show. Building them with the launcher keeps the two
    // functions tested against each other.
    auto line = [](const std::string& executable, const std::string& device, const std::string& label) {
        std::vector<std::string> words{executable};
        GuestLaunch::Command run = GuestLaunch::underRun({"make", label, 300, "/w", device}, executable);
        words.insert(words.end(), run.arguments.begin(), run.arguments.end());
        return words;
    };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string host;
        bool guest;
    };
    // The device name has to match up to the ": " after it: "Office: " does not begin "Office Mac:
    // build". The program is judged by its file name, so a bare `tavvan` passes while `tavvan-old`
    // does not. An empty list has no program word to look at and is simply no guest.
    const std::vector<Case> cases = {
        {"its own line", line("/usr/bin/tavvan", "Office Mac", "build"), "Office Mac", true},
        {"a label cut to its length", line("tavvan", "Office Mac", std::string(200, 'b')), "Office Mac", true},
        {"a device whose name only begins the same", line("/usr/bin/tavvan", "Office Mac", "build"), "Office", false},
        {"another program", line("/usr/bin/python3", "Office Mac", "build"), "Office Mac", false},
        {"a program merely named like it", line("/usr/bin/tavvan-old", "Office Mac", "build"), "Office Mac", false},
        {"no label", {"/usr/bin/tavvan", "run", "--", "make"}, "Office Mac", false},
        {"nothing", {}, "Office Mac", false},
    };
    for (const Case& c : cases) EXPECT_EQ(GuestLaunch::isGuestCommand(c.arguments, c.host), c.guest) << c.name;
}

}  // namespace
}  // namespace runnerWorkFoldersTest

namespace guestScopeTest {
namespace {

TEST(GuestLaunch, ReadsWhatTheScopeHoldsAndWhatTheKernelKilled) {
    TestFolder top;
    Cgroups::Roots roots{top.path() / "cgroup", top.path() / "proc"};
    const std::string scope = "/user.slice/user@1000.service/app.slice/tavrin-guest-0a1b2c3d-J-1.scope";
    // The scope begins with a slash, so it is joined as text. With the path operator / an absolute
    // right side would replace the root and point at the real file system.
    std::filesystem::create_directories(roots.cgroup.string() + scope);
    std::ofstream(roots.cgroup.string() + scope + "/memory.stat") << "anon 7340032\nfile 4096\nkernel 12\n";
    // `oom` and `oom_kill` are separate counters and one name begins the other, so a reader has to
    // match the whole word.
    std::ofstream(roots.cgroup.string() + scope + "/memory.events") << "low 0\nhigh 0\nmax 3\noom 1\noom_kill 1\n";
    std::optional<GuestLaunch::ScopeMemory> memory = GuestLaunch::scopeMemory(roots, scope);
    ASSERT_TRUE(memory);
    // Only the `anon` line is reported, here 7 MiB; the `file` and `kernel` figures are not added
    // to it.
    EXPECT_EQ(memory->anon, 7340032u);
    EXPECT_EQ(memory->oomKills, 1u);
    // A scope whose folder does not exist gives an empty result instead of zeros, so a caller can
    // tell it from one that holds nothing.
    EXPECT_FALSE(GuestLaunch::scopeMemory(roots, "/user.slice/gone.scope"));
}

}  // namespace
}  // namespace guestScopeTest
