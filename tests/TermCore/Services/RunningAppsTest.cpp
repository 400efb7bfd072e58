/*
 * These cases check how the list of running apps is built and how a request to quit one of them is
 * answered. Hand-made app groups and registries go into rows, list and quitTarget, so most
 * expectations rest on invented paths and pids instead of the machine's own processes. The helper
 * checks for protection and busyness are tested first, since their outcomes appear again as
 * missing rows, the busy text and refused quits. The last case builds a registry from a process
 * table and a small folder tree on disk, showing where the ownership and identities used by hand
 * earlier come from.
 */
#include "TermCore/Services/RunningApps.hpp"

#include "TestFolder.hpp"
#include "VantorCore/Config/Classifier.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace runningAppsTest {
namespace {

using namespace Term::RunningApps;

// Memory is given in megabytes and shifted to bytes, so 300 becomes 314,572,800. The defaults
// describe a plain user app without an id and with main pid 0, so a case spells out just what it
// depends on.
AppGroup group(std::string name, std::string path, std::uint64_t memoryMB,
               ProcessCategory category = ProcessCategory::userApp, std::optional<std::string> id = std::nullopt,
               std::int32_t mainPid = 0) {
    return AppGroup(std::move(name), std::move(path), std::move(id), mainPid, 1, 1.5, memoryMB << 20, category,
                    std::nullopt, std::nullopt, std::nullopt);
}

// Keeps the order of the rows, so one comparison checks both which apps are listed and how they
// are sorted.
std::vector<std::string> names(const std::vector<RemoteRunningApp>& rows) {
    std::vector<std::string> out;
    for (const RemoteRunningApp& r : rows) out.push_back(r.name);
    return out;
}

// An app is protected when one of several tests matches: its id, the start of its path, the last
// part of its path, or being the install path given as the third argument.
TEST(RunningApps, ProtectedAppsByIdPathOrName) {
    struct Case {
        const char* path;
        std::optional<std::string> id;
        bool protectedApp;
    };
    // Each row should match for a single reason, so a failure points at one rule. The first two
    // have harmless paths and can be protected by their id alone, and the following ones have no
    // id and depend on the path. The last rows are near misses: a system folder deeper in the
    // path, and a protected name with more text after it.
    const Case cases[] = {
        {"/opt/files", std::string("com.apple.finder"), true},
        {"/opt/whatever", std::string("com.plorva.TavrinVantor"), true},
        {"/usr/System/Library/x", std::nullopt, true},
        {"/Library/Apple/x", std::nullopt, true},
        {"/Library/Developer/PrivateFrameworks/x", std::nullopt, true},
        {"/Applications/Tavrin Kelvane.app", std::nullopt, true},
        {"/opt/tavrin-kelvane", std::nullopt, true},
        {"/opt/tavrin-vantor", std::nullopt, true},
        {"/opt/ourselves", std::nullopt, true},  // where this program is installed
        {"/opt/editor", std::string("org.editor"), false},
        {"/opt/Library/Apple/x", std::nullopt, false},  // only at the start
        {"/opt/tavrin-kelvane-extra", std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isProtected(c.path, c.id, std::string("/opt/ourselves")), c.protectedApp) << c.path;
}

// The lookup is passed in as a function, so foreground commands can be invented for made-up pids.
// A shell counts as idle, also in the form "-zsh", the leading dash being how a login shell is
// named.
TEST(RunningApps, BusyMeansARunningLocalJobOrAProgramInATerminalsForeground) {
    const ForegroundCommand foreground = [](std::int32_t pid) -> std::optional<std::string> {
        if (pid == 10) return std::string("bash");
        if (pid == 11) return std::string("-zsh");
        if (pid == 12) return std::string("vim");
        return std::nullopt;
    };
    struct Case {
        std::vector<std::int32_t> pids;
        std::set<std::int32_t> holders;
        std::optional<std::string> busy;
    };
    // With pids 10 and 12 the shell is passed over and vim makes the app busy. With 12 and 13 both
    // reasons apply, vim in the foreground and 13 holding a job, and the job decides the text. Pid
    // 14 has no foreground command, which is not busy.
    const Case cases[] = {
        {{}, {}, std::nullopt},
        {{11, 10}, {}, std::nullopt},        // only shells
        {{10, 12}, {}, "terminal"},
        {{12, 13}, {13}, "queue"},           // "queue" wins
        {{14}, {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(busyReason(c.pids, c.holders, foreground), c.busy);

    // The live check: this test's own process is no terminal's foreground under ctest,
    // and a pid that is gone never is.
    EXPECT_FALSE(terminalForeground("/nonexistent")(static_cast<std::int32_t>(::getpid())));
}

// A row needs a registered process, an app that is not protected, or the special standing of the
// Simulator. The two groups with 900 MB would lead the list if either filter failed, which makes a
// mistake visible in the first comparison.
TEST(RunningApps, RowsListRegisteredAppsLargestFirstAndASimulatorRowForDevices) {
    const std::string sim = Classifier::simulatorApp;
    const std::vector<AppGroup> apps = {
        group("Editor", "/opt/editor", 300),
        group("Agent", "/opt/agent", 500, ProcessCategory::aiAgent),
        group("Unregistered", "/opt/ghost", 900),
        group("Files", "/opt/files", 900, ProcessCategory::userApp, std::string("com.apple.finder")),
        group("Browser", "/opt/browser", 300, ProcessCategory::userApp, std::nullopt),
        group("Simulator", sim, 100, ProcessCategory::userApp, std::nullopt, 77),
    };
    // The pair holds the pid and whether the process is a regular app. The agent's false is what
    // later shows up as background being true.
    const std::map<std::string, Registered> registered = {{"/opt/editor", {20, true}},
                                                          {"/opt/agent", {30, false}},
                                                          {"/opt/files", {40, true}},
                                                          {"/opt/browser", {50, true}}};
    const std::map<std::string, std::string> busy = {{"/opt/editor", "terminal"}};

    std::vector<RemoteRunningApp> rows = Term::RunningApps::rows(apps, registered, busy, std::nullopt);
    // Agent leads with 500 MB. Browser and Editor tie at 300 and come out in name order although
    // Editor stands first in the input, so the tie is not left to the input order.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Agent", "Browser", "Editor", "Simulator"}));
    EXPECT_TRUE(rows[0].ai);
    // The agent's path is not protected and it is registered, so its category is what rules out
    // quitting.
    EXPECT_FALSE(rows[0].quittable);
    EXPECT_TRUE(rows[0].background);
    EXPECT_TRUE(rows[1].quittable);
    EXPECT_EQ(rows[2].busy, "terminal");
    EXPECT_EQ(rows[3].pid, 77);  // the Simulator app without a registered process
    EXPECT_TRUE(rows[3].simulator);
    EXPECT_FALSE(rows[3].quittable);

    // Two devices of 700 MB each give a row of 1400 MB in place of the app's own 100, which lifts
    // it above Agent's 500 to the front. The pid still comes from the app group.
    RemoteSimulator phone;
    phone.memoryMB = 700;
    rows = Term::RunningApps::rows(apps, registered, busy, std::vector<RemoteSimulator>{phone, phone});
    ASSERT_EQ(rows.front().name, "Simulator");
    EXPECT_EQ(rows.front().memoryMB, 1400);
    EXPECT_EQ(rows.front().pid, 77);
    EXPECT_EQ(rows.front().bundleID, "com.apple.iphonesimulator");
    ASSERT_TRUE(rows.front().simulators);
    EXPECT_EQ(rows.front().simulators->size(), 2u);
    // The device row takes the place of the app's ordinary row. Adding it beside the other would
    // show the Simulator twice.
    const std::vector<std::string> listed = names(rows);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Simulator"), 1);

    // Devices alone are enough for a row, with pid and CPU at zero because no app group supplies
    // them. Without a device list and without apps there is nothing to show.
    rows = Term::RunningApps::rows({}, {}, {}, std::vector<RemoteSimulator>{phone});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pid, 0);
    EXPECT_EQ(rows[0].cpu, 0);
    EXPECT_TRUE(Term::RunningApps::rows({}, {}, {}, std::nullopt).empty());
}

// The registry is filled by hand here: first the owner path of each pid, then the identity of the
// pids that have one, as path, id and whether it is regular.
TEST(RunningApps, ListTakesTheLowestRegularProcessElseTheLowest) {
    const std::vector<AppGroup> apps = {group("Editor", "/opt/editor", 300, ProcessCategory::userApp, std::string("editor")),
                                        group("Tray", "/opt/tray", 200)};
    // For Editor, 5 has no identity and 6 is not regular, so 7 is chosen even though it is the
    // highest; its path differs but its id matches. For Tray, 8 is regular but names another path
    // and has no id to match, which leaves 9, a background process.
    const Registry registry({{5, "/opt/editor"}, {6, "/opt/editor"}, {7, "/opt/editor"}, {8, "/opt/tray"}, {9, "/opt/tray"}},
                            {{6, {std::string("/opt/editor"), std::string("editor"), false}},
                             {7, {std::string("/elsewhere"), std::string("editor"), true}},  // the same id counts
                             {9, {std::string("/opt/tray"), std::nullopt, false}},
                             {8, {std::string("/opt/other"), std::nullopt, true}}});
    // Pid 9 belongs to Tray, so a running ticket held by it marks that row as busy with the queue.
    QueueTicket job;
    job.state = QueueTicket::State::running;
    job.holder = 9;
    const std::vector<RemoteRunningApp> rows = list(apps, registry, {job}, {}, std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pid, 7);
    EXPECT_FALSE(rows[0].background);
    EXPECT_EQ(rows[1].pid, 9);
    EXPECT_TRUE(rows[1].background);
    EXPECT_EQ(rows[1].busy, "queue");
    job.runner = "other-mac";  // sent to a paired machine: not busy here
    EXPECT_FALSE(list(apps, registry, {job}, {}, std::nullopt)[1].busy);
}

// A request carries the pid the sender last saw, which may be out of date by now. quitTarget
// therefore checks it against the registry and the process map, and answers with a pid, with a
// refusal, or with neither for the Simulator.
TEST(RunningApps, QuitRequestsNameTheAppsProcessOrAreRefused) {
    const std::string sim = Classifier::simulatorApp;
    const std::vector<AppGroup> apps = {
        group("Editor", "/opt/editor", 300, ProcessCategory::userApp, std::string("editor")),
        group("Agent", "/opt/agent", 300, ProcessCategory::aiAgent),
        group("Helper", "/opt/helper", 300, ProcessCategory::aiInfra),
        group("Files", "/opt/files", 300, ProcessCategory::userApp, std::string("com.apple.finder")),
        group("Simulator", sim, 100),
        group("Gone", "/opt/gone", 10),
        group("Other", "/opt/other", 10, ProcessCategory::userApp, std::string("editor")),
    };
    // Editor owns two processes: 21, which is not regular, and 22, which is. That difference shows
    // whether the requested pid was honoured or a new one was chosen.
    const Registry registry({{21, "/opt/editor"}, {22, "/opt/editor"}},
                            {{21, {std::string("/opt/editor"), std::string("editor"), false}},
                             {22, {std::string("/opt/editor"), std::string("editor"), true}},
                             {30, {std::string("/opt/other"), std::string("editor"), true}},  // another listed app's
                             {40, {std::string("/opt/browser"), std::string("browser"), true}}});
    // Neither pid is in the registry, so the process map has to decide. The path of 55 lies below
    // /opt/gone, while 56 has no path and its arguments point elsewhere.
    ProcessMap processes;
    processes[55].pid = 55;
    processes[55].path = "/opt/gone/bin/daemon";
    processes[56].pid = 56;
    processes[56].arguments = "/usr/bin/python3 /opt/elsewhere/x.py";

    struct Case {
        const char* name;
        std::string path;
        std::int32_t pid;
        std::optional<std::int32_t> quits;  // absent: refused
        const char* refusal;
    };
    // Pid 21 is kept because it still belongs to Editor, although 22 is the regular process. Pids
    // 40 and 0 do not belong to it, so both fall back to 22. Agents, their helpers, protected apps
    // and unlisted paths are refused before any pid matters, with a different message from an app
    // that has ended.
    const Case cases[] = {
        {"Editor", "/opt/editor", 21, 21, ""},           // still that app
        {"Editor", "/opt/editor", 40, 22, ""},           // pid reused by another app: its regular process
        {"Editor", "/opt/editor", 0, 22, ""},
        {"Agent", "/opt/agent", 1, std::nullopt, "Agent is not an app Tavrin Kelvane may quit"},
        {"Helper", "/opt/helper", 1, std::nullopt, "Helper is not an app Tavrin Kelvane may quit"},
        {"Files", "/opt/files", 1, std::nullopt, "Files is not an app Tavrin Kelvane may quit"},
        {"Nowhere", "/opt/nowhere", 1, std::nullopt, "Nowhere is not an app Tavrin Kelvane may quit"},
        {"Gone", "/opt/gone", 55, 55, ""},               // unknown to the registry, inside the app
        {"Gone", "/opt/gone", 56, std::nullopt, "Gone is not running any more"},
    };
    for (const Case& c : cases) {
        const QuitTarget target = quitTarget(RemoteQuit{c.name, c.path, std::nullopt, c.pid, false}, apps, processes, registry);
        if (c.quits) {
            EXPECT_FALSE(target.refused) << c.name << " " << c.pid;
            EXPECT_EQ(target.pid, c.quits) << c.name << " " << c.pid;
        } else {
            // An assertion that stops the test is needed here, because the next lines read through
            // the optional.
            ASSERT_TRUE(target.refused) << c.name;
            EXPECT_EQ(target.refused->message, c.refusal);
            EXPECT_FALSE(target.refused->ok);
        }
    }
    // The refusal carries its text in Russian and Hebrew too, with the app's name put into each.
    const QuitTarget gone = quitTarget(RemoteQuit{"Gone", "/opt/gone", std::nullopt, 56, false}, apps, processes, registry);
    EXPECT_EQ(gone.refused->messageRu, "Gone уже не запущена");
    EXPECT_EQ(gone.refused->messageHe, "Gone כבר לא פועל");

    // Neither a refusal nor a pid is a valid outcome, so a caller must not take a missing pid for
    // a failure.
    const QuitTarget simulator = quitTarget(RemoteQuit{"Simulator", sim, std::nullopt, 0, false}, apps, processes, registry);
    EXPECT_FALSE(simulator.refused);
    EXPECT_FALSE(simulator.pid);  // the simulators are shut down instead
    // The Simulator still has to be among the listed apps: with an empty list the same request is
    // refused.
    EXPECT_TRUE(quitTarget(RemoteQuit{"Simulator", sim, std::nullopt, 0, false}, {}, processes, registry).refused);
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement and can
// be read right after the call.
void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Builds a small file system with two desktop entries and their programs, then a process table
// whose paths match them. NoDisplay=true on the second entry is what makes Tray a background app.
TEST(RunningApps, TheRegistryOfAProcessTableIsItsAppsTopProcesses) {
    TestFolder root;
    write(root.path() / "apps/editor.desktop", "[Desktop Entry]\nName=Editor\nExec=/opt/editor/editor\n");
    write(root.path() / "apps/tray.desktop", "[Desktop Entry]\nName=Tray\nExec=/opt/tray/tray\nNoDisplay=true\n");
    // The programs are created below the test folder at the paths named by the Exec lines. Setting
    // owner_all replaces the file mode, which gives them the execute bit.
    for (const char* program : {"opt/editor/editor", "opt/tray/tray"}) {
        write(root.path() / program, "#!/bin/sh\n");
        std::filesystem::permissions(root.path() / program, std::filesystem::perms::owner_all);
    }
    // The test folder acts as the root of the file system, so /apps means the folder inside it,
    // while the paths compared below stay short ones such as /opt/editor.
    AppRoots::Places places;
    places.fileSystemRoot = root.path().string() + "/";
    places.procRoot = "/nonexistent";
    places.applicationFolders = {"/apps"};
    const auto catalogue = std::make_shared<const AppRoots::Catalogue>(places);

    // The start time is taken from the pid, so each process has a different one and higher pids
    // started later.
    auto reading = [](std::int32_t pid, std::int32_t ppid, std::string path, std::uint32_t uid = 1000) {
        ProcessReading r;
        r.pid = pid;
        r.ppid = ppid;
        r.uid = uid;
        r.path = std::move(path);
        r.startTicks = static_cast<std::uint64_t>(pid);
        return r;
    };
    ProcessMap table;
    // Process 201 is a second copy of the editor below the first, and 202 runs a program outside
    // the app's folder. Process 400 runs the editor's own program but under uid 0, while the
    // registry is built for uid 1000.
    for (ProcessReading r : {reading(1, 0, "/sbin/init"), reading(100, 1, "/usr/bin/session"),
                             reading(200, 100, "/opt/editor/editor"), reading(201, 200, "/opt/editor/editor"),
                             reading(202, 200, "/usr/bin/git"),  // a helper the editor started
                             reading(300, 100, "/opt/tray/tray"), reading(400, 1, "/opt/editor/editor", 0)})
        table[r.pid] = r;
    const Registry registry(table, catalogue, 1000);
    EXPECT_EQ(registry.ownerOf(202), "/opt/editor");
    EXPECT_FALSE(registry.ownerOf(400));  // another user's
    // Ownership passes from parent to child: 202 runs /usr/bin/git but counts as the editor's
    // because 200 started it.
    EXPECT_EQ(registry.ownerPids().at("/opt/editor"), (std::vector<std::int32_t>{200, 201, 202}));
    // The identity names the app's folder, /opt/editor, and not the program file inside it.
    EXPECT_EQ(registry.identity(200), (Identity{std::string("/opt/editor"), std::string("editor"), true}));
    EXPECT_FALSE(registry.identity(201));  // its parent is of the same app
    EXPECT_EQ(registry.identity(300), (Identity{std::string("/opt/tray"), std::string("tray"), false}));
    // Only the top process answers to the id. 201 has no identity of its own and 400 belongs to
    // another user.
    EXPECT_EQ(registry.pidsForBundleID("editor"), std::vector<std::int32_t>{200});
}

}  // namespace
}  // namespace runningAppsTest
