// The install from outside: `cmake --install` of this build into a home of the test's own,
// the copy it leaves started from there, and everything it wrote removed again.

#include "ClaudeHome.hpp"
#include "Platform/Bounded.hpp"
#include "Platform/Clock.hpp"
#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Updates/Rename.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace installTest {
namespace {

namespace fs = std::filesystem;

// Long enough for copying the programs and starting one on a loaded machine.
constexpr double patience = 300;

// What the test waits for, polled until it holds or the deadline passes.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A home of the test's own, with nothing in it: the programs run there find their data,
// settings and desktop entries where they would in a real one (no XDG variables), and
// see no display and no session bus.
class InstallTest : public ::testing::Test {
protected:
    std::vector<std::string> environment() const {
        static const std::set<std::string, std::less<>> dropped{
            "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TAVVAN_STORE_DIR",
            "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "TAVRIN_POWER_RECORD", "DESTDIR"};
        std::vector<std::string> kept;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry(*e);
            if (!dropped.count(entry.substr(0, entry.find('=')))) kept.emplace_back(entry);
        }
        kept.push_back("HOME=" + home.string());
        return kept;
    }
    Bounded::Result run(const std::string& program, const std::vector<std::string>& arguments) const {
        Bounded::Options options;
        options.environment = environment();
        return Bounded::run(program, arguments, patience, options);
    }
    // Starts `program` as the desktop would, in a group of its own, in the test's home.
    pid_t start(const fs::path& program) const {
        std::vector<std::string> environmentEntries = environment();
        std::vector<char*> envp;
        for (std::string& e : environmentEntries) envp.push_back(e.data());
        envp.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        return pid;
    }
    // Tells a started program to end and reaps it (its group killed when it does not end):
    // its wait status, and whether it ended when told.
    static std::pair<int, bool> end(pid_t pid) {
        ::kill(pid, SIGTERM);
        int status = -1;
        const bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, patience);
        if (!ended) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        return {status, ended};
    }
    // The install rules of this build, as `cmake --install` runs them (staged beneath
    // `stage` when one is given, as DESTDIR does): the build folder need not be the test's
    // to write, and the owner's install_manifest.txt stays as the owner's own install left it.
    Bounded::Result install(const fs::path& prefix, const fs::path& stage = {}) const {
        const fs::path script = top.path() / "install.cmake";
        std::ofstream(script) << "set(CMAKE_INSTALL_PREFIX \"" << prefix.string() << "\")\n"
                              << "include(\"" << TAVRIN_BUILD_FOLDER << "/desktop/cmake_install.cmake\")\n";
        Bounded::Options options;
        options.environment = environment();
        if (!stage.empty()) options.environment->push_back("DESTDIR=" + stage.string());
        return Bounded::run(CMAKE_PROGRAM, {"-P", script.string()}, patience, options);
    }
    // The README's command lines of the install section that hold `marker`, as written.
    static std::vector<std::string> readmeLines(const std::string& marker) {
        std::ifstream in(TAVRIN_README);
        std::vector<std::string> lines;
        bool inSection = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("## ", 0) == 0) inSection = line == "## Install a copy";
            if (inSection && line.rfind("    ", 0) == 0 && line.find(marker) != std::string::npos) lines.push_back(line.substr(4));
        }
        return lines;
    }
    // The README's removal of the copy, run as written with no build folder to read: the
    // assistants' link first, then every file the copy's own list names and the folders
    // that leaves empty. `version` is that of the release folder the copy's link names.
    void removeAsTheReadmeSays(const std::string& version) const {
        const std::vector<std::string> disconnect = readmeLines("tavvan disconnect");
        const std::vector<std::string> removal = readmeLines("~/.local/opt/tavrin-kelvane-" TAVRIN_VERSION "/share/tavrin-kelvane/installed-files");
        ASSERT_EQ(disconnect.size(), 1u);
        ASSERT_EQ(removal.size(), 1u);
        std::string line = removal.front();
        const std::string written = "tavrin-kelvane-" TAVRIN_VERSION, wanted = "tavrin-kelvane-" + version;
        for (size_t at = 0; (at = line.find(written, at)) != std::string::npos; at += wanted.size())
            line.replace(at, written.size(), wanted);
        Bounded::Options elsewhere;
        elsewhere.environment = environment();
        elsewhere.workingFolder = home.string();
        for (const std::string& command : {disconnect.front(), line}) {
            const Bounded::Result ran = Bounded::run("/bin/sh", {"-c", command}, patience, elsewhere);
            EXPECT_EQ(ran.status, 0) << command << '\n' << ran.output << ran.errors;
        }
    }
    // Every file, link and entry beneath `folder` but the folders themselves.
    static std::set<std::string> filesBeneath(const fs::path& folder) {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory() || entry.is_symlink()) found.insert(entry.path().string());
        return found;
    }
    static std::set<std::string> listed(const fs::path& list) {
        std::ifstream in(list);
        std::set<std::string> names;
        for (std::string line; std::getline(in, line);) names.insert(line);
        return names;
    }

    TestFolder top;
    fs::path home = fs::canonical(top.path()) / "home";
    fs::path opt = home / ".local/opt";
    fs::path release = opt / ("tavrin-kelvane-" + std::string(TAVRIN_VERSION));
    fs::path link = opt / "tavrin-kelvane";
    fs::path data = home / ".local/share/TavrinVantor";
    fs::path desktopEntry = home / ".local/share/applications/tavrin-kelvane.desktop";
};

TEST_F(InstallTest, AnInstalledCopyIsTheOneTheUpdaterKnowsStartsRecordsAndGoesWithItsManifest) {
    fs::create_directories(home);
    const Bounded::Result installed = install(release);
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;

    // The release folder, and the link the updater swaps, which the desktop starts.
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), release.filename());
    for (const char* program : {"tavrin-kelvane", "tavvan", "tavvan-term-host", "tavrin-kelvane-helper", "tavrin-widget"})
        EXPECT_EQ(::access((release / "bin" / program).c_str(), X_OK), 0) << program;
    const fs::path icon = release / "share/icons/hicolor/scalable/apps/tavrin-kelvane.svg";
    EXPECT_TRUE(fs::is_regular_file(icon));

    // The release's own entry and the desktop's, both valid, naming the program and the
    // icon through the link.
    const fs::path releaseEntry = release / "share/applications/tavrin-kelvane.desktop";
    for (const fs::path& entry : {releaseEntry, desktopEntry}) {
        SCOPED_TRACE(entry.string());
        const Bounded::Result valid = run("/usr/bin/desktop-file-validate", {entry.string()});
        EXPECT_EQ(valid.status, 0) << valid.output << valid.errors;
        EXPECT_EQ(valid.output + valid.errors, "");
        const std::optional<std::string> text = Files::read(entry);
        ASSERT_TRUE(text);
        const std::optional<DesktopEntry::Entry> parsed = DesktopEntry::parse(*text);
        ASSERT_TRUE(parsed && parsed->exec);
        EXPECT_EQ(DesktopEntry::execWords(*parsed->exec), std::vector<std::string>{(link / "bin/tavrin-kelvane").string()});
        EXPECT_EQ(parsed->icon, (link / icon.lexically_relative(release)).string());
    }
    const SelfUpdate::Product product{"Tavrin Kelvane", SelfUpdate::bundleID, "", Rename::oldName, Rename::newAppFile};
    const std::optional<SelfUpdate::Installed> copy = SelfUpdate::installed(product, {opt.string()});
    ASSERT_TRUE(copy) << "the updater knows the copy";
    EXPECT_EQ(copy->path, link.string());
    EXPECT_EQ(copy->version, TAVRIN_VERSION);

    // Started from the link as the desktop starts it, the copy samples into the home's data
    // folder and records its power history there, and quits on a signal.
    const pid_t app = start(link / "bin/tavrin-kelvane");
    ASSERT_GT(app, 0);
    const bool sampled = waitFor([&] { return fs::exists(data / "status.json") && fs::exists(data / "power/writer.lock"); }, patience);
    const auto [status, ended] = end(app);
    EXPECT_TRUE(sampled) << "status.json and the power history in " << data;
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The copy's tavvan reads the same data folder: the status it prints is the one stored
    // there (dated now, so it counts as fresh), not one it measured itself.
    std::optional<std::string> stored = Files::read(data / "status.json");
    ASSERT_TRUE(stored);
    std::optional<VantorSnapshot> snapshot = Json::fromJson<VantorSnapshot>(*stored, Json::Form::store);
    ASSERT_TRUE(snapshot);
    snapshot->metrics.timestamp = Clock::now();
    snapshot->metrics.cpu.logicalCores = 97;
    std::optional<std::string> fixture = Json::toJson(*snapshot, Json::Form::store);
    ASSERT_TRUE(fixture && Files::writeAtomically(data / "status.json", *fixture, 0600));
    const Bounded::Result read = run((link / "bin/tavvan").string(), {"status", "--json"});
    ASSERT_EQ(read.status, 0) << read.errors;
    const nlohmann::json shown = nlohmann::json::parse(read.output, nullptr, false);
    ASSERT_FALSE(shown.is_discarded()) << read.output;
    EXPECT_EQ(shown["cpu"]["cores"], 97) << read.output;

    // The removal the README gives.
    removeAsTheReadmeSays(TAVRIN_VERSION);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(release));
    EXPECT_FALSE(fs::exists(desktopEntry));
    EXPECT_TRUE(fs::exists(data / "status.json")) << "the owner's data stays";
    EXPECT_TRUE(fs::exists(data / "power"));
}

TEST_F(InstallTest, EachCopyListsEveryFileItsInstallWroteAndAnOptInstallLeavesTheUsersListAlone) {
    fs::create_directories(home);
    Bounded::Result installed = install(release);
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    const fs::path list = release / "share/tavrin-kelvane/installed-files";
    std::set<std::string> mine = filesBeneath(release);
    mine.insert(link.string());
    mine.insert(desktopEntry.string());
    EXPECT_EQ(listed(list), mine);
    const std::optional<std::string> before = Files::read(list);

    // The copy for every user from the same build, staged: its list names the files as
    // they are once installed, the system's desktop entry among them.
    const fs::path stage = top.path() / "stage";
    const std::string optRelease = "/opt/tavrin-kelvane-" TAVRIN_VERSION;
    installed = install(optRelease, stage);
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    std::set<std::string> theirs;
    for (const std::string& file : filesBeneath(stage)) theirs.insert(file.substr(stage.string().size()));
    EXPECT_EQ(listed(stage.string() + optRelease + "/share/tavrin-kelvane/installed-files"), theirs);
    EXPECT_TRUE(theirs.count("/usr/local/share/applications/tavrin-kelvane.desktop"));
    EXPECT_TRUE(theirs.count("/opt/tavrin-kelvane"));
    EXPECT_EQ(Files::read(list), before) << "the user's list stays as the user's install wrote it";

    // The README's removal of that copy is the user's with /opt in place of ~/.local/opt.
    const std::vector<std::string> removals = readmeLines("/share/tavrin-kelvane/installed-files");
    ASSERT_EQ(removals.size(), 2u);
    std::string expected = removals[0];
    for (size_t at; (at = expected.find("~/.local/opt")) != std::string::npos;) expected.replace(at, 12, "/opt");
    EXPECT_EQ(removals[1], expected);
}

// The running copies of a program, by the file each process runs.
std::vector<pid_t> runningFrom(const fs::path& program) {
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) == program && !error) found.push_back(std::stoi(name));
    }
    return found;
}

TEST_F(InstallTest, ACopyOfTheFormerNameMovesToTheCurrentNameOnceAnHourAndStartsAgainThere) {
    // This build installed, then laid out as a copy of the former name: its release folder
    // and link named "tavrin-vantor", the desktop's entry naming it through that link, and
    // the assistants' link into its tool.
    fs::create_directories(home);
    const Bounded::Result installed = install(release);
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    const fs::path former = opt / ("tavrin-vantor-" + std::string(TAVRIN_VERSION));
    const fs::path formerLink = opt / "tavrin-vantor";
    fs::rename(release, former);
    fs::remove(former / "share/tavrin-kelvane/installed-files");  // a copy of the former name keeps no list
    fs::remove(link);
    fs::create_directory_symlink(former.filename(), formerLink);
    for (const fs::path& entry : {desktopEntry, former / "share/applications/tavrin-kelvane.desktop"}) {
        std::string text = *Files::read(entry);
        for (size_t at; (at = text.find(link.string() + "/")) != std::string::npos;)
            text.replace(at, link.string().size(), formerLink.string());
        std::ofstream(entry, std::ios::trunc) << text;
    }
    const fs::path tool = home / ".local/bin/tavvan";
    fs::create_directories(tool.parent_path());
    fs::create_symlink(former / "bin/tavvan", tool);
    const SelfUpdate::Product product{"Tavrin Kelvane", SelfUpdate::bundleID, "", Rename::oldName, Rename::newAppFile};
    const std::string build = SelfUpdate::entryValue(*SelfUpdate::releaseEntry(former.string(), product), "X-CFBundleVersion");
    ASSERT_FALSE(build.empty());

    // Orphans come to the test, so the copy the move starts can be waited for.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::optional<UserDefaults> defaults = UserDefaults::open(SelfUpdate::bundleID, home / ".config/TavrinVantor");
    ASSERT_TRUE(defaults);
    // This build tried a minute ago: the copy starts as it is and moves nothing.
    const double now = Clock::secondsSince1970(Clock::now());
    defaults->set(Rename::triedKey, build);
    defaults->set(Rename::triedAtKey, now - 60);
    pid_t app = start(formerLink / "bin/tavrin-kelvane");
    EXPECT_TRUE(waitFor([&] { return fs::exists(data / "status.json"); }, patience)) << "the copy runs";
    EXPECT_EQ(::waitpid(app, nullptr, WNOHANG), 0) << "and goes on running";
    EXPECT_TRUE(fs::is_directory(former));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(end(app).first, 0);

    // An hour later it hands over and ends; the move waits for it, renames the copy, keeps
    // the links and the entry and starts the copy under its new name.
    defaults->set(Rename::triedAtKey, now - 3601);
    app = start(formerLink / "bin/tavrin-kelvane");
    int status = -1;
    if (!waitFor([&] { return ::waitpid(app, &status, WNOHANG) == app; }, patience)) {
        end(app);
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        FAIL() << "the copy under the former name went on running";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const fs::path program = release / "bin/tavrin-kelvane";
    std::vector<pid_t> again;
    EXPECT_TRUE(waitFor([&] { return !(again = runningFrom(program)).empty(); }, patience)) << "started again from " << program;
    EXPECT_FALSE(fs::exists(fs::symlink_status(former)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(formerLink)));
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), release.filename());
    EXPECT_EQ(fs::read_symlink(tool), release / "bin/tavvan");
    const std::optional<std::string> entry = Files::read(desktopEntry);
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->find("Exec=\"" + (link / "bin/tavrin-kelvane").string() + "\""), std::string::npos) << *entry;
    EXPECT_EQ(entry->find("tavrin-vantor"), std::string::npos) << *entry;
    const Bounded::Result answered = run(tool.string(), {"status", "--json"});
    EXPECT_EQ(answered.status, 0) << answered.errors;
    EXPECT_NE(answered.output.find("\"cpu\""), std::string::npos) << answered.output;
    const std::optional<UserDefaults> reread = UserDefaults::open(SelfUpdate::bundleID, home / ".config/TavrinVantor");
    EXPECT_EQ(reread->text(Rename::triedKey), build);
    EXPECT_GE(reread->real(Rename::triedAtKey).value_or(0), now);

    for (pid_t pid : again) ::kill(pid, SIGTERM);
    waitFor([&] {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
        return runningFrom(program).empty();
    }, patience);
    for (pid_t pid : runningFrom(program)) ::kill(pid, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);

    // The moved copy goes whole as the README says: it lists its own files where they are.
    removeAsTheReadmeSays(TAVRIN_VERSION);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(release));
    EXPECT_FALSE(fs::exists(desktopEntry));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tool)));
    EXPECT_TRUE(fs::is_empty(opt)) << "nothing of the copy is left";
}

TEST_F(InstallTest, AStartedCopyTakesTheAssistantsLinkFromACopyThatIsGoneAndBringsItsHooksUpToDate) {
    // The assistants were linked to the tool of a copy that is no longer there: first one of
    // the former name (moved by another user's start, whose move re-points only that user's
    // link), then a release of the current name that an update took away. Claude Code's
    // settings hold an older set of this program's hooks, and its MCP entry names the link.
    fs::create_directories(home);
    const Bounded::Result installed = install(release);
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    const fs::path tool = home / ".local/bin/tavvan";
    const fs::path settings = home / ".claude/settings.json";
    const std::string command = tool.string() + " hook";
    nlohmann::json older = nlohmann::json::parse(claudeHome::settingsWithOurHooks(command));
    older["hooks"]["PreToolUse"].erase(1);
    claudeHome::write(home / ".claude.json", nlohmann::json{{"mcpServers", {{"tavrin-vantor", {{"args", {"mcp"}},
                                                             {"command", tool.string()}, {"type", "stdio"}}}}}}.dump());
    const auto hooksComplete = [&] {
        const nlohmann::json now = nlohmann::json::parse(Files::read(settings).value_or(""), nullptr, false);
        return !now.is_discarded() && now == nlohmann::json::parse(claudeHome::settingsWithOurHooks(command));
    };

    for (const fs::path& gone : {opt / "tavrin-vantor-0.9/bin/tavvan", opt / "tavrin-kelvane-0.0.1/bin/tavvan"}) {
        SCOPED_TRACE(gone.string());
        fs::create_directories(tool.parent_path());
        fs::remove(tool);
        fs::create_symlink(gone, tool);
        claudeHome::write(settings, older.dump(2));
        const pid_t app = start(link / "bin/tavrin-kelvane");
        ASSERT_GT(app, 0);
        const bool relinked = waitFor([&] {
            std::error_code error;
            return fs::read_symlink(tool, error) == release / "bin/tavvan" && hooksComplete();
        }, patience);
        const auto [status, ended] = end(app);
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::error_code error;
        EXPECT_TRUE(relinked) << fs::read_symlink(tool, error) << '\n' << Files::read(settings).value_or("");

        // What the hooks and the MCP entry start is this copy's tool.
        const std::optional<std::string> entry = Files::read(home / ".claude.json");
        ASSERT_TRUE(entry);
        EXPECT_EQ(nlohmann::json::parse(*entry)["mcpServers"]["tavrin-vantor"]["command"], tool.string());
        EXPECT_EQ(fs::canonical(tool, error), release / "bin/tavvan");
        const Bounded::Result answered = run(tool.string(), {"status", "--json"});
        EXPECT_EQ(answered.status, 0) << answered.errors;
    }

    removeAsTheReadmeSays(TAVRIN_VERSION);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tool)));
    EXPECT_TRUE(fs::is_empty(opt)) << "nothing of the copy is left";
}

TEST_F(InstallTest, ACopyTheUpdaterPutInPlaceGoesWithItsOwnList) {
    fs::create_directories(home);
    const Bounded::Result installed = install(release);
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    // A newer release staged as the updater stages one: this build's files under the
    // newer version's folder name.
    const std::string newer = "99.0";
    const fs::path staged = top.path() / "staged" / ("tavrin-kelvane-" + newer);
    fs::create_directories(staged.parent_path());
    const Bounded::Result copied = run("/bin/cp", {"-a", release.string(), staged.string()});
    ASSERT_EQ(copied.status, 0) << copied.errors;

    // The updater runs in the test's home, where the copy's desktop entry is.
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    const SelfUpdate::Product product{"Tavrin Kelvane", SelfUpdate::bundleID, "", Rename::oldName, Rename::newAppFile};
    SelfUpdate::swap(link.string(), staged.string(), 0, false, product, patience);
    const fs::path updated = opt / staged.filename();
    EXPECT_TRUE(waitFor([&] { return fs::read_symlink(link) == updated.filename() && !fs::exists(release); }, patience))
        << "the link names the new release and the replaced one is gone";

    std::set<std::string> mine = filesBeneath(updated);
    mine.insert(link.string());
    mine.insert(desktopEntry.string());
    EXPECT_EQ(listed(updated / "share/tavrin-kelvane/installed-files"), mine);

    removeAsTheReadmeSays(newer);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(desktopEntry));
    EXPECT_TRUE(fs::is_empty(opt)) << "nothing of the copy is left";
}

TEST_F(InstallTest, AnInstallLeavesAFolderWhereItsLinkWouldGoAsItIs) {
    fs::create_directories(link);
    std::ofstream(link / "kept") << "the owner's";
    const Bounded::Result installed = install(release);
    EXPECT_NE(installed.status, 0);
    EXPECT_NE((installed.output + installed.errors).find("is in the way"), std::string::npos) << installed.output << installed.errors;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(release / "bin")) << "a refused install copies no program";
    EXPECT_EQ(Files::read(link / "kept"), "the owner's");
}

}  // namespace
}  // namespace installTest
