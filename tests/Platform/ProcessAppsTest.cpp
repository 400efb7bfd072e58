#include "Platform/ProcessApps.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A proc tree whose processes run inside Flatpak sandboxes; the instance file at a
// process's root names the application, and is rewritten to see whether it is read again.
struct SandboxedProcesses {
    TestFolder proc;
    std::shared_ptr<const AppRoots::Catalogue> catalogue;

    SandboxedProcesses() {
        AppRoots::Places places;
        places.fileSystemRoot = TAVRIN_FIXTURES "/approots/root";
        places.procRoot = proc.path().string();
        places.applicationFolders = {"/var/lib/flatpak/exports/share/applications"};
        catalogue = std::make_shared<const AppRoots::Catalogue>(places);
    }

    void runs(std::int32_t pid, const std::string& id) const {
        std::filesystem::path root = proc / (std::to_string(pid) + "/root");
        std::filesystem::create_directories(root);
        std::ofstream(root / ".flatpak-info") << "[Application]\nname=" << id << "\n";
    }
};

std::string idOf(const std::optional<AppRoots::App>& app) { return app && app->id ? *app->id : "-"; }

TEST(ProcessApps, AProcessIsDecidedOnceAndAnewWhenItsPidOrProgramChanges) {
    SandboxedProcesses sandbox;
    AppRoots::ProcessApps apps;
    apps.use(sandbox.catalogue);
    sandbox.runs(77, "org.example.Paint");
    EXPECT_EQ(apps.appOf("/app/bin/paint", 77, 500)->name, "Paint");  // named by the catalogue's entry

    sandbox.runs(77, "org.example.Other");
    struct Step {
        const char* what;
        std::string path;
        std::uint64_t startTicks;
        std::string id;
    } steps[] = {
        {"the same process: its instance file is not read again", "/app/bin/paint", 500, "org.example.Paint"},
        {"another process under the same pid is decided anew", "/app/bin/paint", 501, "org.example.Other"},
        {"asked again, that one is kept", "/app/bin/paint", 501, "org.example.Other"},
    };
    for (const Step& s : steps) EXPECT_EQ(idOf(apps.appOf(s.path, 77, s.startTicks)), s.id) << s.what;

    sandbox.runs(77, "org.example.Third");
    EXPECT_EQ(idOf(apps.appOf("/app/bin/third", 77, 501)), "org.example.Third") << "a process that ran another program";
    EXPECT_EQ(apps.size(), 1u);
}

TEST(ProcessApps, AProcessKnownToRunOutsideASandboxIsAnsweredByItsPathAlone) {
    SandboxedProcesses sandbox;
    AppRoots::ProcessApps apps;
    apps.use(sandbox.catalogue);
    // Pid 80's root holds an instance file, but its pid namespace is the table's own: no
    // sandbox runs it, and the file is not looked at.
    sandbox.runs(80, "org.example.Paint");
    EXPECT_FALSE(apps.appOf("/app/bin/paint", 80, 500, false));
    EXPECT_EQ(apps.appOf("/opt/zoom/zoom", 81, 500, false)->root, "/opt/zoom");  // the path still tells
    // Not known to run outside one (a nested namespace, or a status that did not tell).
    sandbox.runs(82, "org.example.Paint");
    EXPECT_EQ(idOf(apps.appOf("/app/bin/paint", 82, 500, true)), "org.example.Paint");
}

TEST(ProcessApps, GoneProcessesAreForgotten) {
    SandboxedProcesses sandbox;
    AppRoots::ProcessApps apps;
    apps.use(sandbox.catalogue);
    sandbox.runs(77, "org.example.Paint");
    sandbox.runs(78, "org.example.Paint");
    EXPECT_TRUE(apps.appOf("/app/bin/paint", 77, 500));
    EXPECT_TRUE(apps.appOf("/usr/bin/bash", 78, 600));
    EXPECT_FALSE(apps.appOf("/usr/bin/bash", 79, 700));  // no sandbox: remembered as none
    ASSERT_EQ(apps.size(), 3u);

    // 77 is gone, 78 is alive, and pid 79 now names a younger process.
    apps.forgetGone([](std::int32_t pid, std::uint64_t startTicks) { return pid == 78 && startTicks == 600; });
    EXPECT_EQ(apps.size(), 1u);
    sandbox.runs(77, "org.example.Other");
    EXPECT_EQ(idOf(apps.appOf("/app/bin/paint", 77, 500)), "org.example.Other");  // decided anew

    apps.forgetGone([](std::int32_t, std::uint64_t) { return false; });
    EXPECT_EQ(apps.size(), 0u);
}

TEST(ProcessApps, AnotherCatalogueDropsEveryAnswer) {
    SandboxedProcesses sandbox;
    AppRoots::ProcessApps apps;
    EXPECT_FALSE(apps.appOf("/opt/zoom/zoom", 1, 1));  // no catalogue: no application
    apps.use(sandbox.catalogue);
    EXPECT_EQ(apps.size(), 0u);
    EXPECT_EQ(apps.appOf("/opt/zoom/zoom", 1, 1)->root, "/opt/zoom");
    apps.use(sandbox.catalogue);  // the same one keeps them
    EXPECT_EQ(apps.size(), 1u);
    apps.use(std::make_shared<const AppRoots::Catalogue>(sandbox.catalogue->places()));
    EXPECT_EQ(apps.size(), 0u);
}

}  // namespace
