// The install from outside: `cmake --install` of this build into a home of the test's own,
// the copy it leaves started from there, and everything it wrote removed again.

#include "Platform/Bounded.hpp"
#include "Platform/Clock.hpp"
#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"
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
    // The install rules of this build, as `cmake --install` runs them, with the manifest
    // written into the test's folder: the build folder need not be the test's to write, and
    // the owner's install_manifest.txt stays as the owner's own install left it.
    Bounded::Result install(const fs::path& prefix) const {
        const fs::path script = top.path() / "install.cmake";
        std::ofstream(script) << "set(CMAKE_INSTALL_PREFIX \"" << prefix.string() << "\")\n"
                              << "include(\"" << TAVRIN_BUILD_FOLDER << "/desktop/cmake_install.cmake\")\n"
                              << "string(REPLACE \";\" \"\\n\" listed \"${CMAKE_INSTALL_MANIFEST_FILES}\")\n"
                              << "file(WRITE \"" << manifest().string() << "\" \"${listed}\")\n";
        return run(CMAKE_PROGRAM, {"-P", script.string()});
    }
    fs::path manifest() const { return top.path() / "install_manifest.txt"; }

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
    const std::string application = (link / "bin/tavrin-kelvane").string();
    std::vector<std::string> environmentEntries = environment();
    std::vector<char*> envp;
    for (std::string& e : environmentEntries) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t app = ::fork();
    if (app == 0) {
        ::setpgid(0, 0);
        char* argv[] = {const_cast<char*>(application.c_str()), nullptr};
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ASSERT_GT(app, 0);
    const bool sampled = waitFor([&] { return fs::exists(data / "status.json") && fs::exists(data / "power/writer.lock"); }, patience);
    ::kill(app, SIGTERM);
    int status = -1;
    const bool ended = waitFor([&] { return ::waitpid(app, &status, WNOHANG) == app; }, patience);
    if (!ended) {
        ::kill(-app, SIGKILL);
        ::waitpid(app, &status, 0);
    }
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

    // The removal the README gives: every file the install wrote, then the folders it left empty.
    const Bounded::Result removed =
        run("/bin/sh", {"-c", "xargs -d '\\n' rm -f < \"$1\" && find \"$2\" -depth -type d -empty -delete", "remove",
                        manifest().string(), release.string()});
    EXPECT_EQ(removed.status, 0) << removed.errors;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(release));
    EXPECT_FALSE(fs::exists(desktopEntry));
    EXPECT_TRUE(fs::exists(data / "status.json")) << "the owner's data stays";
    EXPECT_TRUE(fs::exists(data / "power"));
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
