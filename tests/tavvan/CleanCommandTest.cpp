#include "ChildProcess.hpp"
#include "TestFolder.hpp"
#include "ToolStore.hpp"
#include "UserNamespace.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace cleanCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::Ran;
using tavvantest::ToolStore;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file of `mebibytes` MiB of real blocks.
void blob(const fs::path& file, int mebibytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const std::string block(1 << 20, 'z');
    for (int i = 0; i < mebibytes; ++i) out << block;
}

// The unshare arguments that give a command a process-id namespace with a /proc of its
// own, its user kept; empty where this system refuses one. Whatever else the user runs
// on the machine (an npm or a pip of the owner's) is then out of the command's sight.
const std::vector<std::string>& ownProcessTable() {
    static const std::vector<std::string> arguments = [] {
        std::vector<std::string> tried{"--fork", "--pid", "--mount-proc"};
        if (::getuid() != 0) tried.insert(tried.begin(), "--map-current-user");
        std::string probe = "unshare";
        for (const std::string& argument : tried) probe += " " + argument;
        return ::system((probe + " true 2>/dev/null").c_str()) == 0 ? tried : std::vector<std::string>{};
    }();
    return arguments;
}

// A shell line that holds pid 2 with a sleeper, then runs its arguments: in a namespace
// of its own the process table takes pid 2 and its children for the kernel's threads.
const std::string pastPidTwo = "sleep 600 >/dev/null 2>&1 & \"$0\" \"$@\"; exit $?";

// A home, its XDG folders and a temporary folder in scratch; the tool inherits them.
struct Home {
    TestFolder scratch;
    fs::path home = scratch / "home";
    fs::path npm = home / ".npm/_cacache";
    ToolStore store;

    Home() {
        fs::create_directories(home);
        fs::create_directories(scratch / "tmp");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
        blob(npm / "content-v2/blob", 30);
        blob(home / ".cache/pip/http/blob", 5);
    }
    // The tool run where it sees only its own processes, so that no program the user
    // runs beside the test holds a cache back; a plain run where that cannot be had.
    Ran run(const std::vector<std::string>& arguments) const {
        if (ownProcessTable().empty()) return store.run(arguments);
        std::vector<std::string> command = ownProcessTable();
        command.insert(command.end(), {"/bin/sh", "-c", pastPidTwo, TAVVAN_BINARY});
        command.insert(command.end(), arguments.begin(), arguments.end());
        return tavvantest::runTavvan(command, store.env(), "/usr/bin/unshare");
    }
    std::vector<std::string> actionLines() const {
        std::vector<std::string> lines;
        std::istringstream in(contentOf(store.dir() / "actions.jsonl"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

const std::string npmLine = "     30 MB  npm-cache  — npm cache; contents: packages are downloaded again on install\n";
const std::string nothingRemoved = "Recommended total: 30 MB. Nothing was removed; to remove: tavvan clean --run ID...\n";
const std::string userFoldersHint =
    "Desktop, Documents and Downloads are not searched; allow it in Tavrin Kelvane → Очистка.\n";

TEST(CleanCommand, ListsWhatPassesTheFloorAndRemovesNothing) {
    Home h;
    const Ran text = h.run({"clean"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, npmLine + nothingRemoved + userFoldersHint);
    const Ran json = h.run({"clean", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\n  {\n"), std::string::npos) << "indented";
    const nlohmann::json items = nlohmann::json::parse(json.out);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["id"], "npm-cache");
    EXPECT_EQ(items[0]["path_list"], nlohmann::json::array({h.npm.string()}));
    EXPECT_EQ(items[0]["removal"], "contents");
    EXPECT_TRUE(fs::exists(h.npm / "content-v2/blob"));
    EXPECT_FALSE(fs::exists(h.store.dir() / "actions.jsonl"));
}

TEST(CleanCommand, NothingToListSaysSo) {
    Home h;
    fs::remove_all(h.home / ".npm");
    fs::remove_all(h.home / ".cache");
    const Ran text = h.run({"clean"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "Nothing to clean up.\nRecommended total: 0 MB. Nothing was removed; to remove: tavvan clean "
                        "--run ID...\n" + userFoldersHint);
}

TEST(CleanCommand, RunEmptiesTheCacheKeepsItsFolderAndLogsOneLine) {
    Home h;
    const Ran ran = h.run({"clean", "--run", "npm-cache", "--json", "foo"});
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_EQ(ran.out.substr(0, ran.out.rfind("Freed ")), "cleaned  npm-cache\nskipped  foo: nothing to clean\n");
    EXPECT_TRUE(fs::is_directory(h.npm));
    EXPECT_TRUE(fs::is_empty(h.npm));
    EXPECT_TRUE(fs::exists(h.home / ".cache/pip/http/blob"));
    const std::vector<std::string> lines = h.actionLines();
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json action = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(action["kind"], "cleanup");
    EXPECT_EQ(action["actor"], "owner");
    EXPECT_EQ(action["name"], "npm cache");
    EXPECT_EQ(action["detail"], "30 MB · contents · 1 path(s) · tavvan clean");
}

// A cache whose program runs is listed but skipped. The stand-in is Gradle's rather than
// npm's: a process is seen from every namespace above its own, and the other tests here
// clean the npm cache while this one runs. The stand-in and the tool share a process-id
// namespace, so a Gradle running on the machine does not count.
TEST(CleanCommand, ARunningProgramHoldsItsCacheBack) {
    if (ownProcessTable().empty()) GTEST_SKIP() << "no pid namespace here";
    Home h;
    const fs::path gradle = h.home / ".gradle/caches";
    blob(gradle / "modules/blob", 25);
    const std::string program = h.store.script("gradle", "sleep 60 &\nwait");
    const fs::path listed = h.scratch / "listed";
    const fs::path ran = h.scratch / "ran";
    std::string script;
    for (const auto& [name, value] : h.store.env()) script += "export " + name + "='" + value + "'\n";
    // The process table takes pid 2 and its children for the kernel's threads, as they are
    // outside a namespace: a sleeper holds that pid.
    script += "sleep 600 &\n'" + program + "' &\n"
              // The kernel names the shell after the script once it has started it.
              "i=0; while [ \"$(cat /proc/$!/comm)\" != gradle ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
              "'" TAVVAN_BINARY "' clean > '" + listed.string() + "'\n"
              "'" TAVVAN_BINARY "' clean --run gradle-cache > '" + ran.string() + "'\n"
              "echo \"status $?\" >> '" + ran.string() + "'\n";
    std::ofstream(h.scratch / "busy.sh") << script;
    std::string unshare = "unshare";
    for (const std::string& argument : ownProcessTable()) unshare += " " + argument;
    ASSERT_EQ(::system((unshare + " sh '" + (h.scratch / "busy.sh").string() + "'").c_str()), 0);
    EXPECT_EQ(contentOf(listed), npmLine +
                                     "     25 MB  gradle-cache  — Gradle caches; contents: dependencies are downloaded "
                                     "again  [skipped: gradle is running]\n" +
                                     nothingRemoved + userFoldersHint);
    const std::string said = contentOf(ran);
    EXPECT_EQ(said.substr(0, said.rfind("Freed ")), "skipped  gradle-cache: gradle is running\n");
    EXPECT_NE(said.find("status 0\n"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(gradle / "modules/blob"));
    EXPECT_FALSE(fs::exists(h.store.dir() / "actions.jsonl"));
}

// Another user's Gradle holds back no cache of this user's.
TEST(CleanCommand, AnotherUsersRunningProgramHoldsNothingBack) {
    if (::getuid() != 0) GTEST_SKIP() << "running as another user needs root";
    if (::system("unshare --fork --pid --mount-proc true 2>/dev/null") != 0) GTEST_SKIP() << "no pid namespace here";
    Home h;
    const fs::path gradle = h.home / ".gradle/caches";
    blob(gradle / "modules/blob", 25);
    const fs::path listed = h.scratch / "listed";
    std::string script;
    for (const auto& [name, value] : h.store.env()) script += "export " + name + "='" + value + "'\n";
    // A sleeper holds pid 2 (see above); nobody's process goes by the name gradle.
    script += "sleep 600 &\n"
              "setpriv --reuid=65534 --regid=65534 --clear-groups bash -c 'exec -a gradle sleep 60' &\n"
              "i=0; while ! tr '\\0' ' ' < /proc/$!/cmdline | grep -q '^gradle ' && [ $i -lt 3000 ]; do sleep 0.01; "
              "i=$((i+1)); done\n"
              "tr '\\0' ' ' < /proc/$!/cmdline | grep -q '^gradle ' || exit 3\n"
              "'" TAVVAN_BINARY "' clean > '" + listed.string() + "'\n";
    std::ofstream(h.scratch / "other.sh") << script;
    ASSERT_EQ(::system(("unshare --fork --pid --mount-proc sh '" + (h.scratch / "other.sh").string() + "'").c_str()), 0);
    EXPECT_EQ(contentOf(listed), npmLine +
                                     "     25 MB  gradle-cache  — Gradle caches; contents: dependencies are downloaded "
                                     "again\n"
                                     "Recommended total: 55 MB. Nothing was removed; to remove: tavvan clean --run ID...\n" +
                                     userFoldersHint);
}

TEST(CleanCommand, UnderAnAgentItRefusesBeforeLookingAtAnything) {
    Home h;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"clean", "--run", "npm-cache"}, std::vector<std::string>{"clean", "--run"}}) {
        const Ran ran = h.store.runUnderAgent(arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "Refused: tavvan clean --run removes files and runs only from the owner's own Terminal. An AI "
                           "asks the owner through the MCP tool suggest_cleanup (the owner confirms in the Tavrin "
                           "Kelvane panel).\n");
    }
    EXPECT_TRUE(fs::exists(h.npm / "content-v2/blob"));
    EXPECT_FALSE(fs::exists(h.store.dir() / "actions.jsonl"));
    const Ran noIds = h.run({"clean", "--run", "--json"});
    EXPECT_EQ(noIds.status, 2);
    EXPECT_EQ(noIds.out, "Name the items: tavvan clean --run ID... (ids from tavvan clean)\n");
}

// An agent that is pid 1 of a process-id namespace of its own is an agent all the same.
TEST(CleanCommand, UnderAnAgentThatIsPidOneOfItsNamespaceItRefuses) {
    std::vector<std::string> unshare{"--pid", "--fork", "--mount-proc"};
    if (::system("unshare --fork --pid --mount-proc true 2>/dev/null") != 0) {
        if (::system("unshare --user --map-root-user --fork --pid --mount-proc true 2>/dev/null") != 0)
            GTEST_SKIP() << "no pid namespace here";
        unshare.insert(unshare.begin(), {"--user", "--map-root-user"});
    }
    Home h;
    // The stand-in runs the command it is given as its child, as an agent's shell tool does.
    const std::string agent = h.store.script("claude", "[ \"$1\" = -c ] && shift\n/bin/sh -c \"$1\"\nexit $?");
    unshare.insert(unshare.end(), {agent, "-c", "'" TAVVAN_BINARY "' clean --run npm-cache"});
    const Ran ran = tavvantest::runTavvan(unshare, h.store.env(), "/usr/bin/unshare");
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_EQ(ran.out, "Refused: tavvan clean --run removes files and runs only from the owner's own Terminal. An AI "
                       "asks the owner through the MCP tool suggest_cleanup (the owner confirms in the Tavrin "
                       "Kelvane panel).\n");
    EXPECT_TRUE(fs::exists(h.npm / "content-v2/blob"));
    EXPECT_FALSE(fs::exists(h.store.dir() / "actions.jsonl"));
}

// Installers go to the home trash, where trash-list finds them under their old paths;
// two of one name are two entries. Needs the installer finder.
TEST(CleanCommand, OldInstallersGoToTheHomeTrash) {
    if (::system("command -v trash-list >/dev/null") != 0) GTEST_SKIP() << "trash-list is not installed";
    Home h;
    const fs::path downloads = h.home / "Downloads/X.DMG";
    const fs::path desktop = h.home / "Desktop/X.DMG";
    for (const fs::path& file : {downloads, desktop}) {
        blob(file, 11);
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
    }
    std::ofstream(h.store.dir() / "cleanup-user-folders") << "";
    if (h.run({"clean"}).out.find("  installers  ") == std::string::npos)
        GTEST_SKIP() << "no installer finder in this build";
    const Ran ran = h.run({"clean", "--run", "installers"});
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_FALSE(fs::exists(downloads));
    EXPECT_FALSE(fs::exists(desktop));
    FILE* pipe = ::popen("trash-list 2>/dev/null", "r");
    ASSERT_TRUE(pipe);
    std::string listed;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) listed.append(buffer, got);
    ::pclose(pipe);
    EXPECT_NE(listed.find(" " + downloads.string() + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" " + desktop.string() + "\n"), std::string::npos) << listed;
    EXPECT_TRUE(fs::exists(h.home / ".local/share/Trash/files/X.DMG.2"));
}

// The owner empties a cache into which a folder of the same file system is bound: the
// mount point is left alone and the run says so, what was bound there stays byte for
// byte, and the rest of the cache goes. The tool runs in a mount namespace of its own.
TEST(CleanCommand, AFolderBoundInsideTheCacheIsLeftAloneAndSaidSo) {
    if (!userNamespaceRefusal().empty()) GTEST_SKIP() << userNamespaceRefusal();
    Home h;
    blob(h.home / ".cache/pip/http/big", 30);
    const fs::path canary = h.scratch / "canary/src";
    fs::create_directories(canary);
    std::ofstream(canary / "s.txt") << "canary text";
    const fs::path point = h.home / ".cache/pip/http/deep/er";
    fs::create_directories(point);
    // A process table of its own as well where the system allows it (see Home::run).
    std::vector<std::string> unshare{"--user", "--map-root-user", "--mount"};
    std::string command = "mount --bind '" + canary.string() + "' '" + point.string() + "' && exec " TAVVAN_BINARY
                          " clean --run pip-cache";
    if (!ownProcessTable().empty()) {
        unshare.insert(unshare.end(), {"--fork", "--pid", "--mount-proc"});
        command = "sleep 600 >/dev/null 2>&1 & " + command;
    }
    unshare.insert(unshare.end(), {"/bin/sh", "-c", command});
    const Ran ran = tavvantest::runTavvan(unshare, h.store.env(), "/usr/bin/unshare");
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out.substr(0, ran.out.rfind("Freed ")),
              "cleaned  pip-cache\nkept     " + point.string() + ": a mount point, left alone\n");
    EXPECT_EQ(contentOf(canary / "s.txt"), "canary text");
    EXPECT_EQ(std::distance(fs::directory_iterator(canary), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(h.home / ".cache/pip/http/big"));
    EXPECT_FALSE(fs::exists(h.home / ".cache/pip/http/blob"));
    EXPECT_TRUE(fs::is_directory(point));
}

// Run as an ordinary user (uid 65534) in a mount namespace of its own: links go as links,
// a mounted file system and a folder the user may not change stay, canaries outside the
// home stay byte for byte.
TEST(CleanCommand, AHostileCacheCostsNothingOutsideIt) {
    if (::getuid() != 0) GTEST_SKIP() << "running as another user needs root";
    if (::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace here";
    Home h;
    const fs::path canary = h.scratch / "canary";
    fs::create_directories(canary / "folder");
    std::ofstream(canary / "folder/keep.txt") << "canary folder";
    std::ofstream(canary / "file.txt") << "canary file";
    fs::create_directory_symlink(canary / "folder", h.npm / "to-canary");
    fs::create_hard_link(canary / "file.txt", h.npm / "hard");
    fs::create_directories(h.npm / "root-owned");
    std::ofstream(h.npm / "root-owned/inside") << "root's";
    fs::create_directories(h.npm / "mnt");
    const std::string owner = "chown -R 65534:65534 '" + h.home.string() + "' '" + h.store.dir().string() +
                              "' && chown -h 0:0 '" + (h.npm / "root-owned").string() + "' '" +
                              (h.npm / "root-owned/inside").string() + "' && chmod 755 '" + h.scratch.path().string() +
                              "' '" + h.store.dir().parent_path().string() + "'";
    ASSERT_EQ(::system(owner.c_str()), 0);

    const fs::path out = h.scratch / "out";
    const std::string script =
        "mount --make-rprivate / && mount -t tmpfs -o size=1m tmpfs '" + (h.npm / "mnt").string() +
        "' || exit 77\n"
        "printf 'tmpfs data' > '" + (h.npm / "mnt/data").string() + "'\n"
        "setpriv --reuid 65534 --regid 65534 --clear-groups env TAVVAN_STORE_DIR='" + h.store.dir().string() + "' '" +
        TAVVAN_BINARY + "' clean --run npm-cache > '" + out.string() + "' 2>&1\n"
        "echo \"status $?\" >> '" + out.string() + "'\n"
        "cat '" + (h.npm / "mnt/data").string() + "' >> '" + out.string() + "'\n";
    std::ofstream(h.scratch / "hostile.sh") << script;
    const int status = ::system(("unshare -m sh '" + (h.scratch / "hostile.sh").string() + "'").c_str());
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a tmpfs here";

    const std::string said = contentOf(out);
    EXPECT_NE(said.find("error    " + (h.npm / "root-owned/inside").string() + ": Permission denied\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("kept     " + (h.npm / "mnt").string() + ": a mount point, left alone\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("status 1\ntmpfs data"), std::string::npos) << said;
    EXPECT_EQ(contentOf(canary / "folder/keep.txt"), "canary folder");
    EXPECT_EQ(contentOf(canary / "file.txt"), "canary file");
    EXPECT_FALSE(fs::exists(fs::symlink_status(h.npm / "to-canary")));
    EXPECT_FALSE(fs::exists(h.npm / "hard"));
    EXPECT_FALSE(fs::exists(h.npm / "content-v2"));
    EXPECT_EQ(contentOf(h.npm / "root-owned/inside"), "root's");
}

}  // namespace
}  // namespace cleanCommandTest
