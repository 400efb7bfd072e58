#include "Platform/AppRoots.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace appRootsTest {
namespace {

using AppRoots::App;

const std::string fixtures = TAVRIN_FIXTURES "/approots";

AppRoots::Places fixturePlaces() {
    AppRoots::Places places;
    places.fileSystemRoot = fixtures + "/root";
    places.procRoot = fixtures + "/proc";
    places.applicationFolders = {"/home/user/.local/share/applications", "/usr/local/share/applications",
                                 "/usr/share/applications", "/var/lib/flatpak/exports/share/applications",
                                 "/var/lib/snapd/desktop/applications"};
    places.searchPath = {"/usr/local/bin", "/usr/bin"};
    return places;
}

struct Case {
    std::string path;
    std::int32_t pid;
    std::optional<App> app;
};

TEST(AppRootsTest, AppsOfExecutables) {
    const AppRoots::Catalogue catalogue(fixturePlaces());
    const std::optional<std::string> none;
    const App firefox{"/usr/lib/firefox", "Firefox", "firefox", "/usr/lib/firefox/firefox"};
    const App zoom{"/opt/zoom", "Zoom Workplace", "zoom", "/opt/zoom/ZoomLauncher"};
    const App paint{"/var/lib/flatpak/app/org.example.Paint", "Paint", "org.example.Paint", none};
    const Case cases[] = {
        // /usr/lib/<app> with a desktop entry whose program (found on PATH through a
        // relative link) lies there; every program in the folder belongs to it.
        {"/usr/lib/firefox/firefox", 1, firefox},
        {"/usr/lib/firefox/plugin-container", 1, firefox},
        // ... and without one it is no application.
        {"/usr/lib/systemd/systemd-journald", 1, std::nullopt},
        // /opt/<vendor>/<app>, the entry's program reached through an absolute link.
        {"/opt/google/chrome/chrome", 1,
         App{"/opt/google/chrome", "Google Chrome", "google-chrome", "/opt/google/chrome/google-chrome"}},
        // /opt/<app> with its program directly in it; a deeper folder stays in the entry's root.
        {"/opt/zoom/zoom", 1, zoom},
        {"/opt/zoom/cef/zoom_helper", 1, zoom},
        // No entry: the folder rules and the folder's name.
        {"/opt/acme/tools/toolx", 1, App{"/opt/acme/tools", "tools", none, none}},
        {"/opt/foo/bin/foo", 1, App{"/opt/foo", "foo", none, none}},
        {"/opt/foo/libexec/helper/x", 1, App{"/opt/foo", "foo", none, none}},
        {"/opt/foo/foo", 1, App{"/opt/foo", "foo", none, none}},
        {"/opt/loose", 1, std::nullopt},
        // A quoted Exec with a space, an escaped Name.
        {"/opt/My Tools/bin/tool", 1, App{"/opt/My Tools", "My Tools", "tools", "/opt/My Tools/bin/tool"}},
        // Overlong lines skipped; bytes kept as they are for the caller to repair.
        {"/opt/longline/longline", 1, App{"/opt/longline", "Long Line", "longline", "/opt/longline/longline"}},
        {"/opt/cafe/cafe", 1, App{"/opt/cafe", "Caf\xe9", "cafe", "/opt/cafe/cafe"}},
        // The user's entry shadows the system's of the same id; a Hidden one deletes it.
        {"/opt/notes/notes", 1, App{"/opt/notes", "My Notes", "notes", "/opt/notes/notes"}},
        {"/opt/hiddenapp/hiddenapp", 1, App{"/opt/hiddenapp", "hiddenapp", none, none}},
        // A Link entry, and an entry whose program is not executable, name nothing.
        {"/opt/site/site", 1, App{"/opt/site", "site", none, none}},
        {"/opt/plain/plain", 1, App{"/opt/plain", "plain", none, none}},
        // Several entries of one root: one shown in menus beats a hidden helper; the entry
        // named after the root's folder beats the first id.
        {"/usr/lib/office/program/soffice", 1,
         App{"/usr/lib/office", "Office Writer", "office-writer", "/usr/lib/office/program/soffice"}},
        {"/opt/suite/bin/tool", 1, App{"/opt/suite", "Suite", "suite", "/opt/suite/suite"}},
        // Snaps: by "<snap>_<app>" ids.
        {"/snap/spotify/81/usr/share/spotify/spotify", 1, App{"/snap/spotify", "Spotify", "spotify_spotify", none}},
        {"/snap/toolbox/5/bin/cli", 1, App{"/snap/toolbox", "Toolbox CLI", "toolbox_cli", none}},
        {"/snap/other/3/bin/x", 1, App{"/snap/other", "other", none, none}},
        {"/snap/bin/spotify", 1, std::nullopt},
        {"/snap/spotify/81", 1, std::nullopt},
        // AppImages: the mount folder, named by the image's own entry.
        {"/tmp/.mount_ObsidiAbC123/obsidian", 1,
         App{"/tmp/.mount_ObsidiAbC123", "Obsidian", "obsidian", "/tmp/.mount_ObsidiAbC123/obsidian"}},
        {"/tmp/.mount_PlainXY12ab/AppRun", 1, App{"/tmp/.mount_PlainXY12ab", ".mount_PlainXY12ab", none, none}},
        {"/tmp/.mount_/x", 1, std::nullopt},
        // Flatpak sandboxes by the instance file at the process's root.
        {"/usr/bin/bash", 4242, paint},
        {"/app/bin/paint", 4242, paint},
        {"/app/bin/notes", 4343,
         App{"/home/user/.local/share/flatpak/app/org.example.Notes", "org.example.Notes", "org.example.Notes", none}},
        {"/app/bin/bare", 4545, App{"/var/lib/flatpak/app/org.example.Bare", "org.example.Bare", "org.example.Bare", none}},
        {"/app/bin/x", 4444, std::nullopt},  // an id that is no id
        {"/usr/bin/bash", 1234, std::nullopt},
        {"", 0, std::nullopt},
        // A root of its own path comes before the sandbox check.
        {"/opt/zoom/zoom", 4242, zoom},
        // Paths that are not canonical are not guessed at.
        {"opt/zoom/zoom", 1, std::nullopt},
        {"/opt/zoom/../foo/foo", 1, std::nullopt},
    };
    for (int round = 0; round < 2; ++round) {  // the second round answers from the cache
        for (const Case& c : cases) {
            std::optional<App> got = catalogue.appFor(c.path, c.pid);
            EXPECT_EQ(got.has_value(), c.app.has_value()) << c.path;
            if (!got || !c.app) continue;
            EXPECT_EQ(got->root, c.app->root) << c.path;
            EXPECT_EQ(got->name, c.app->name) << c.path;
            EXPECT_EQ(got->id, c.app->id) << c.path;
            EXPECT_EQ(got->program, c.app->program) << c.path;
        }
    }
}

TEST(AppRootsTest, CatalogueHoldsApplicationEntriesOnly) {
    const AppRoots::Catalogue catalogue(fixturePlaces());
    std::vector<std::string> ids = catalogue.ids();
    auto has = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    EXPECT_TRUE(has("firefox"));
    EXPECT_TRUE(has("org.example.Paint"));
    EXPECT_TRUE(has("loop"));  // its program is a link to itself: kept, without a program
    EXPECT_FALSE(has("broken"));
    EXPECT_FALSE(has("site"));
    EXPECT_FALSE(has("hiddenapp"));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    // Nothing to read is an empty catalogue, not a failure.
    AppRoots::Places nowhere;
    nowhere.fileSystemRoot = "/nonexistent";
    nowhere.procRoot = "/nonexistent";
    nowhere.applicationFolders = {"/usr/share/applications"};
    const AppRoots::Catalogue empty(nowhere);
    EXPECT_TRUE(empty.ids().empty());
    EXPECT_EQ(empty.appFor("/opt/zoom/zoom", 1)->name, "zoom");
    EXPECT_FALSE(empty.appFor("/usr/lib/firefox/firefox", 1));
}

TEST(AppRootsTest, MainPrograms) {
    const App chrome{"/opt/google/chrome", "Google Chrome", "google-chrome", "/opt/google/chrome/google-chrome"};
    const App zoom{"/opt/zoom", "Zoom Workplace", "zoom", "/opt/zoom/ZoomLauncher"};
    const App firefox{"/usr/lib/firefox", "Firefox", "firefox", "/usr/lib/firefox/firefox"};
    const App bare{"/opt/foo", "foo", std::nullopt, std::nullopt};
    const App image{"/tmp/.mount_ObsidiAbC123", "Obsidian", "obsidian", "/tmp/.mount_ObsidiAbC123/obsidian"};
    struct MainCase {
        const App& app;
        std::string path;
        bool main;
    };
    const MainCase cases[] = {
        {firefox, "/usr/lib/firefox/firefox", true},
        {firefox, "/usr/lib/firefox/plugin-container", false},
        // The entry starts a launcher script; the program named after the root is the main one.
        {chrome, "/opt/google/chrome/chrome", true},
        {chrome, "/opt/google/chrome/chrome_crashpad_handler", false},
        {zoom, "/opt/zoom/ZoomLauncher", true},
        {zoom, "/opt/zoom/zoom", true},
        {zoom, "/opt/zoom/cef/zoom", false},
        {bare, "/opt/foo/foo", true},
        {bare, "/opt/foo/bin/foo", true},
        {bare, "/opt/foo/lib/foo", false},
        {bare, "/opt/foo/bin/foobar", false},
        {bare, "/opt/foobar/foo", false},
        {image, "/tmp/.mount_ObsidiAbC123/obsidian", true},
        {image, "/tmp/.mount_ObsidiAbC123/AppRun", false},
        {bare, "", false},
    };
    for (const MainCase& c : cases) EXPECT_EQ(AppRoots::isMainProgram(c.app, c.path), c.main) << c.path;
}

TEST(AppRootsTest, SandboxFileThatIsNoRegularFileIsNotWaitedFor) {
    TestFolder proc;
    std::filesystem::create_directories(proc / "77/root");
    ASSERT_EQ(::mkfifo((proc / "77/root/.flatpak-info").c_str(), 0600), 0);
    std::filesystem::create_directories(proc / "78/root/.flatpak-info");
    AppRoots::Places places = fixturePlaces();
    places.procRoot = proc.path().string();
    const AppRoots::Catalogue catalogue(places);
    EXPECT_FALSE(catalogue.appFor("/app/bin/x", 77));  // would block if it were opened for a plain read
    EXPECT_FALSE(catalogue.appFor("/app/bin/x", 78));
}

void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

void setModificationTime(const std::filesystem::path& folder, long seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(AppRootsTest, KeeperRebuildsWhenAFolderChanges) {
    TestFolder root;
    std::filesystem::create_directories(root / "opt/app/bin");
    std::filesystem::create_directories(root / "apps");
    write(root / "opt/app/bin/app", "#!/bin/sh\n");
    std::filesystem::permissions(root / "opt/app/bin/app", std::filesystem::perms::owner_all);
    setModificationTime(root / "apps", 1000);

    AppRoots::Places places;
    places.fileSystemRoot = root.path().string() + "/";
    places.procRoot = "/nonexistent";
    places.applicationFolders = {"/apps", "/missing"};
    AppRoots::Keeper keeper(places);
    auto first = keeper.current();
    EXPECT_EQ(first->appFor("/opt/app/bin/app", 1)->name, "app");
    EXPECT_EQ(keeper.current(), first);  // unchanged folders: the same catalogue

    write(root / "apps/app.desktop", "[Desktop Entry]\nName=The App\nExec=/opt/app/bin/app\n");
    setModificationTime(root / "apps", 2000);
    auto second = keeper.current();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->appFor("/opt/app/bin/app", 1)->name, "The App");
    EXPECT_EQ(first->appFor("/opt/app/bin/app", 1)->name, "app");  // a catalogue in use stays as it was

    // A folder that appears counts as a change too.
    std::filesystem::create_directories(root / "missing");
    EXPECT_NE(keeper.current(), second);
}

class Environment {
public:
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    }
    ~Environment() {
        if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppRootsTest, SystemPlacesFollowTheEnvironment) {
    Environment data("XDG_DATA_HOME", "/home/u/data");
    Environment dirs("XDG_DATA_DIRS", "/a:relative:/b/:/a");
    Environment path("PATH", "/p:bin:/usr/bin");
    AppRoots::Places places = AppRoots::Places::system();
    EXPECT_EQ(places.fileSystemRoot, "/");
    EXPECT_EQ(places.procRoot, "/proc");
    EXPECT_EQ(places.applicationFolders,
              (std::vector<std::string>{"/home/u/data/applications", "/a/applications", "/b/applications",
                                        "/home/u/data/flatpak/exports/share/applications",
                                        "/var/lib/flatpak/exports/share/applications",
                                        "/var/lib/snapd/desktop/applications"}));
    EXPECT_EQ(places.searchPath,
              (std::vector<std::string>{"/p", "/usr/bin", "/usr/local/bin", "/bin", "/usr/local/games", "/usr/games"}));

    Environment noDirs("XDG_DATA_DIRS", nullptr);
    AppRoots::Places defaults = AppRoots::Places::system();
    EXPECT_EQ(defaults.applicationFolders[1], "/usr/local/share/applications");
    EXPECT_EQ(defaults.applicationFolders[2], "/usr/share/applications");
}

}  // namespace

}  // namespace appRootsTest
