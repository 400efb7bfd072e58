// Terminal windows of the built application on a virtual display, with the real session
// host: a new window takes typing, a second copy hands its flag over, an existing session
// is attached by id and an unknown one opens nothing, the window layout comes back after a
// restart without new sessions, the shell has the size its pane draws, closing asks about
// a program started since the window opened, and the menu opens the settings.

#include "RecordingNotices.hpp"
#include "Platform/Files.hpp"
#include "RunningApp.hpp"
#include "TermCore/Host/HostPeer.hpp"

#include "Platform/ProcFs.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"
#include "TermCore/Host/TermHostRefresh.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "TermCore/Host/TermSessionStore.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <QProcess>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace TerminalWindowsTest {
namespace {

using runningApp::patience;
using runningApp::RunningApp;

// A program's standard output, run to its end.
std::string run(const QString& program, const QStringList& arguments, int* status = nullptr) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(static_cast<int>(patience * 1000));
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

std::vector<std::string> windowsNamed(const std::string& name) {
    std::string out = runningApp::visibleWindows(name);
    std::vector<std::string> ids;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ids.push_back(line);
    return ids;
}

std::vector<Term::TermSessionInfo> sessions() {
    std::vector<Term::TermSessionInfo> none;
    if (!Term::TermHostLauncher::answers(Term::TermPaths::socketPath())) return none;
    // The capture lists the host's sessions with their screens; kept in a scratch store.
    std::filesystem::path scratch = std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "listed";
    TermSessionStore store{scratch};
    if (!Term::TermHostRefresh::capture(Term::TermPaths::socketPath(), store, 10)) return none;
    std::vector<Term::TermSessionInfo> out;
    for (const auto& [saved, screen] : store.load()) {
        Term::TermSessionInfo info;
        info.id = saved.id;
        info.title = screen;  // the screen, for the test's reading
        out.push_back(info);
    }
    return out;
}

// Whether a session of the host shows `text` (sessions an earlier test's host saved may be
// restored beside the new one).
bool someSessionShows(const std::string& text) {
    for (const Term::TermSessionInfo& s : sessions())
        if (s.title.find(text) != std::string::npos) return true;
    return false;
}

// `tavvan term list`: one line per session, with its clients.
std::string termList() { return run(TAVVAN_BINARY, {"term", "list"}); }

// The hosts that serve this test's data folder (`tavvan term-host` goes on as `tavvan-term-host`):
// the one that answers on its socket, and any other found by its environment (a host is not
// dumpable, so only root reads that).
void endHosts() {
    if (const pid_t answering = hostPeer::hostPid(Term::TermPaths::socketPath()); answering > 1)
        ::kill(answering, SIGKILL);
    const std::string mine = std::string("XDG_DATA_HOME=") + std::getenv("XDG_DATA_HOME");
    for (std::int32_t pid : ProcFs::pids(ProcFs::defaultRoot)) {
        const std::string all = Files::read("/proc/" + std::to_string(pid) + "/environ").value_or("");
        auto stat = ProcFs::stat(ProcFs::defaultRoot, pid);
        if (stat && stat->comm.rfind("tavvan", 0) == 0 && all.find(mine + '\0') != std::string::npos) ::kill(pid, SIGKILL);
    }
}

UserDefaults settings() { return *UserDefaults::open("com.plorva.TavrinVantor"); }

std::optional<nlohmann::json> savedLayout() {
    std::optional<DefaultsData> data = settings().data("terminalLayout");
    if (!data) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(data->bytes, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::string newSession() {
    int status = 0;
    std::string id = run(TAVVAN_BINARY, {"term", "new"}, &status);
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return status == 0 ? id : std::string();
}

// Another client of the display.
struct OtherClient {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~OtherClient() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    // Whether this client could grab the whole keyboard (let go again at once).
    bool grabsKeyboard() {
        auto* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 1, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (ok) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        return ok;
    }
    // Whether this client could grab `keycode` with `modifiers` on the root (let go again).
    bool grabsKey(std::uint8_t keycode, std::uint16_t modifiers) {
        auto cookie = xcb_grab_key_checked(c, 1, root(), modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
            std::free(e);
            return false;
        }
        xcb_ungrab_key(c, keycode, root(), modifiers);
        xcb_flush(c);
        return true;
    }
};

// A window of another client that takes the keyboard's focus, so that the application's
// windows are no longer active.
struct FocusThief {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t window = 0;
    FocusThief() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c, window);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the map is done
    }
    ~FocusThief() { xcb_disconnect(c); }
    void take() {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

// The key code of the space bar on the display.
std::uint8_t spaceKeycode(xcb_connection_t* c) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0x20);
    std::uint8_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

// A script for a pane to run: it asks the terminal that shows the session where its cursor
// is and, from a move past the far corner, how many rows and columns it has, and prints
// that beside the size of the session's own terminal device:
// "probe-TAG at ROW pane ROWS COLS stty ROWS COLS". With "clear" it first clears the
// screen, so its line stands on row 1 and the next prompt on row 2.
std::string probeScript() {
    const std::filesystem::path path = std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "probe.sh";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << R"sh(if [ "$2" = clear ]; then printf '\033[H\033[2J'; fi
saved=$(stty -g)
stty raw -echo
printf '\033[6n'
IFS= read -r -d R -t 20 here
printf '\0337\033[999;999H\033[6n\0338'
IFS= read -r -d R -t 20 corner
stty "$saved"
here=${here##*[}
corner=${corner##*[}
printf 'probe-%s at %s pane %s stty %s\n' "$1" "${here%%;*}" "${corner/;/ }" "$(stty size)"
)sh";
    return path.string();
}

struct Probe {
    int at = 0, paneRows = 0, paneColumns = 0, sttyRows = 0, sttyColumns = 0;
};

// The host's screens, each with its rows joined: a line the session wrapped reads whole.
std::vector<std::string> joinedScreens() {
    std::vector<std::string> out;
    for (const Term::TermSessionInfo& s : sessions()) {
        std::string joined;
        for (std::size_t i = 0; i < s.title.size(); ++i) {
            if (s.title.compare(i, 2, "\r\n") == 0) ++i;
            else joined += s.title[i];
        }
        out.push_back(joined);
    }
    return out;
}

bool someScreenShows(const std::string& text) {
    for (const std::string& screen : joinedScreens())
        if (screen.find(text) != std::string::npos) return true;
    return false;
}

std::optional<Probe> probed(const std::string& tag) {
    const std::string lead = "probe-" + tag + " at ";
    for (const std::string& screen : joinedScreens()) {
        auto at = screen.find(lead);
        if (at == std::string::npos) continue;
        Probe p;
        if (std::sscanf(screen.c_str() + at + lead.size(), "%d pane %d %d stty %d %d", &p.at, &p.paneRows,
                        &p.paneColumns, &p.sttyRows, &p.sttyColumns) == 5)
            return p;
    }
    return std::nullopt;
}

// Types `line` into the focused pane of `window` and runs it once the session shows it.
// Keys typed while the window is taking the focus can go astray on a loaded display: the
// line is typed again (after Ctrl+C) until it shows.
bool typeAndRun(const QString& window, const std::string& line) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        run("xdotool", {"windowfocus", "--sync", window});
        if (attempt > 0) run("xdotool", {"key", "ctrl+c"});
        run("xdotool", {"type", "--delay", "20", QString::fromStdString(line)});
        if (pumpUntil([&] { return someScreenShows(line); }, patience)) {
            run("xdotool", {"key", "Return"});
            return true;
        }
    }
    return false;
}

// Runs the probe in the focused pane of `window`; what it printed.
std::optional<Probe> probe(const QString& window, const std::string& tag, bool clear = false) {
    if (!typeAndRun(window, "bash " + probeScript() + " " + tag + (clear ? " clear" : ""))) return std::nullopt;
    std::optional<Probe> found;
    pumpUntil([&] { return (found = probed(tag)).has_value(); }, patience);
    return found;
}

::testing::AssertionResult sameSize(const std::optional<Probe>& p) {
    if (!p) return ::testing::AssertionFailure() << "the probe printed nothing";
    if (p->paneRows == p->sttyRows && p->paneColumns == p->sttyColumns) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pane draws " << p->paneColumns << "x" << p->paneRows
                                         << ", the shell has " << p->sttyColumns << "x" << p->sttyRows;
}

class TerminalWindows : public ::testing::Test {
protected:
    // One client of the display for the whole run: the server resets whenever its last client
    // leaves, as between two tests, and a program connecting during a reset finds no display.
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY")) keeper = xcb_connect(nullptr, nullptr);
    }
    static void TearDownTestSuite() {
        if (keeper) xcb_disconnect(keeper);
        keeper = nullptr;
    }
    static inline xcb_connection_t* keeper = nullptr;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        std::filesystem::create_directories(std::getenv("HOME"));
    }
    void TearDown() override { endHosts(); }
};

TEST_F(TerminalWindows, ANewTerminalTakesTypingAndASecondCopyHandsItsFlagOver) {
    RunningApp app({"--new-terminal"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 1; }, patience)) << termList();

    std::string window = windowsNamed("Терминал").front();
    run("xdotool", {"windowfocus", "--sync", QString::fromStdString(window)});
    run("xdotool", {"type", "--delay", "20", "echo hi-$((40+2))"});
    run("xdotool", {"key", "Return"});
    EXPECT_TRUE(pumpUntil(
        [] {
            auto listed = sessions();
            return listed.size() == 1 && listed.front().title.find("hi-42") != std::string::npos;
        },
        patience));

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    second.setProcessEnvironment(env);
    second.start(TAVRIN_KELVANE_BINARY, {"--new-terminal"});
    ASSERT_TRUE(second.waitForFinished(static_cast<int>(patience * 1000)));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(second.readAllStandardError().toStdString().find("Tavrin Kelvane is already running"), std::string::npos);
    EXPECT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 2; }, patience));
    EXPECT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 2; }, patience)) << termList();
}

TEST_F(TerminalWindows, AttachingOpensAListedSessionAndNothingForAnUnknownOne) {
    {
        // No host: nothing opens and none is started.
        RunningApp app({"--attach-terminal", "nope"}, true);
        ASSERT_TRUE(app.started());
        pumpUntil([] { return false; }, 3);
        EXPECT_TRUE(windowsNamed("Терминал").empty());
        EXPECT_FALSE(Term::TermHostLauncher::answers(Term::TermPaths::socketPath()));
    }
    int status = 0;
    std::string made = run(TAVVAN_BINARY, {"term", "new"}, &status);
    ASSERT_EQ(status, 0) << made;
    ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 0") == 1; }, patience)) << termList();
    std::string id = termList().substr(0, 8);
    {
        RunningApp app({"--attach-terminal", "nope"}, true);
        ASSERT_TRUE(app.started());
        pumpUntil([] { return false; }, 3);
        EXPECT_TRUE(windowsNamed("Терминал").empty());
    }
    RunningApp app({"--attach-terminal", id}, true);
    ASSERT_TRUE(app.started());
    EXPECT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience));
    EXPECT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 1; }, patience)) << termList();
}

TEST_F(TerminalWindows, QuittingKeepsTheTabsAndSplitsAndTheNextStartBringsThemBack) {
    {
        RunningApp app({"--new-terminal"}, true);
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
        ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 1; }, patience));
        std::string window = windowsNamed("Терминал").front();
        run("xdotool", {"windowfocus", "--sync", QString::fromStdString(window)});
        run("xdotool", {"key", "ctrl+shift+t"});
        ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 2; }, patience)) << termList();
        run("xdotool", {"key", "ctrl+shift+d"});
        ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 3; }, patience)) << termList();
        EXPECT_EQ(windowsNamed("Терминал").size(), 1u) << "a tab, not another window";
        app.signal(SIGTERM);
        EXPECT_EQ(app.finish(patience), 0);
    }
    std::optional<nlohmann::json> layout = savedLayout();
    ASSERT_TRUE(layout);
    ASSERT_EQ((*layout)["windows"].size(), 2u) << layout->dump();
    EXPECT_EQ((*layout)["windows"][0]["group"], 0);
    EXPECT_EQ((*layout)["windows"][1]["group"], 0);
    EXPECT_TRUE((*layout)["windows"][1]["root"].contains("split")) << layout->dump();
    EXPECT_EQ((*layout)["windows"][1]["root"]["split"]["vertical"], true);
    EXPECT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 0") == 3; }, patience))
        << "the sessions live on: " << termList();

    ::setenv("TAVRIN_HOST_KEEPER", "1", 1);
    RunningApp again({}, true);
    ASSERT_TRUE(again.started());
    EXPECT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 3; }, patience)) << termList();
    EXPECT_EQ(windowsNamed("Терминал").size(), 1u);
    std::optional<nlohmann::json> rebuilt = savedLayout();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ((*rebuilt)["windows"].size(), 2u) << rebuilt->dump();
}

TEST_F(TerminalWindows, ARestoredLayoutKeepsItsRatiosAndLeavesOutEndedSessions) {
    std::string a = newSession(), b = newSession(), c = newSession();
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    auto paneOf = [](const std::string& id) { return nlohmann::json{{"pane", {{"session", id}}}}; };
    nlohmann::json inner = {{"split", {{"vertical", false}, {"ratio", 0.5}, {"first", paneOf(b)}, {"second", paneOf(c)}}}};
    nlohmann::json outer = {{"split", {{"vertical", true}, {"ratio", 0.3}, {"first", paneOf(a)}, {"second", inner}}}};
    nlohmann::json layout = {{"windows",
                              {{{"frame", "{{40, 40}, {1000, 600}}"}, {"group", 0}, {"root", outer}},
                               {{"frame", "{{40, 40}, {1000, 600}}"}, {"group", 0}, {"root", paneOf("gone")}}}}};
    settings().set("terminalLayout", DefaultsData{layout.dump()});

    ::setenv("TAVRIN_HOST_KEEPER", "1", 1);
    RunningApp app({}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 3; }, patience)) << termList();
    std::optional<nlohmann::json> rebuilt;
    ASSERT_TRUE(pumpUntil(
        [&] {
            rebuilt = savedLayout();
            return rebuilt && (*rebuilt)["windows"].size() == 1;
        },
        patience));
    const nlohmann::json& root = (*rebuilt)["windows"][0]["root"]["split"];
    EXPECT_NEAR(root["ratio"].get<double>(), 0.3, 0.02) << rebuilt->dump();
    EXPECT_EQ(root["first"]["pane"]["session"], a);
    EXPECT_NEAR(root["second"]["split"]["ratio"].get<double>(), 0.5, 0.02);
    EXPECT_EQ(root["second"]["split"]["vertical"], false);
    EXPECT_EQ(runningApp::occurrences(termList(), "clients"), 3) << "no new session";
}

TEST_F(TerminalWindows, TheHotKeyDropsTheWindowDownAndHidesItAgain) {
    settings().set("terminalHotkey", std::string("optSpace"));
    RunningApp app({}, true);
    ASSERT_TRUE(app.started());
    OtherClient other;
    const std::uint8_t space = spaceKeycode(other.c);
    // The hand-off socket comes after the hot key: a grab tried before it could take the
    // key from under the application.
    ASSERT_TRUE(pumpUntil([] { return std::filesystem::exists(VantorStore::directory() / "tavrin-kelvane.sock"); }, patience))
        << app.err();
    EXPECT_FALSE(other.grabsKey(space, XCB_MOD_MASK_1)) << "the application holds the key: " << app.err();
    run("xdotool", {"key", "alt+space"});
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    std::string geometry = run("xdotool", {"getwindowgeometry", QString::fromStdString(windowsNamed("Терминал").front())});
    EXPECT_NE(geometry.find("Position: 0,0"), std::string::npos) << geometry;
    EXPECT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 1; }, patience));
    run("xdotool", {"key", "alt+space"});
    EXPECT_TRUE(pumpUntil([] { return windowsNamed("Терминал").empty(); }, patience));
    run("xdotool", {"key", "alt+space"});
    EXPECT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience));
    EXPECT_EQ(runningApp::occurrences(termList(), "clients"), 1) << "the same session";
}

TEST_F(TerminalWindows, ATakenHotKeyRegistersNothingAndSaysSoOnce) {
    OtherClient other;
    const std::uint8_t space = spaceKeycode(other.c);
    ASSERT_TRUE(other.grabsKey(space, XCB_MOD_MASK_1));
    xcb_grab_key(other.c, 1, other.root(), XCB_MOD_MASK_1, space, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(other.c);
    settings().set("terminalHotkey", std::string("optSpace"));
    RunningApp app({}, true);
    ASSERT_TRUE(app.started());
    EXPECT_TRUE(pumpUntil([&] { return app.err().find("is taken") != std::string::npos; }, patience));
    EXPECT_EQ(runningApp::occurrences(app.err(), "hot key"), 1) << app.err();
}

TEST_F(TerminalWindows, SecureInputHoldsTheKeyboardWhileATerminalWindowIsActive) {
    settings().set("terminalSecureInput", true);
    RunningApp app({"--new-terminal"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    run("xdotool", {"windowfocus", "--sync", QString::fromStdString(windowsNamed("Терминал").front())});
    OtherClient other;
    EXPECT_TRUE(pumpUntil([&] { return !other.grabsKeyboard(); }, patience)) << "another client's grab fails";
    app.signal(SIGTERM);
    EXPECT_EQ(app.finish(patience), 0);
    EXPECT_TRUE(other.grabsKeyboard()) << "let go with the application";
}

// A notice `lead` N " с" of an 11-second command: the window times the command from the
// marks it was shown, so on a loaded machine that saw the start late N may be 10 (the
// least a command must last to be told), or more when it saw the end late.
bool toldAsLasting(const std::string& body, const std::string& lead) {
    if (body.rfind(lead, 0) != 0 || !body.ends_with(" с")) return false;
    const std::string number = body.substr(lead.size(), body.size() - lead.size() - std::string(" с").size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const int seconds = std::stoi(number);
    return seconds >= 10 && seconds <= 11 + static_cast<int>(patience);
}

TEST_F(TerminalWindows, ALongCommandIsToldByANoticeOnlyWhileItsWindowIsInactive) {
    recordingNotices::NotificationServer server;
    ASSERT_TRUE(server.registered());
    RunningApp app({"--new-terminal"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    const QString window = QString::fromStdString(windowsNamed("Терминал").front());
    // Keys typed while the window is taking the focus can go astray on a loaded display: the
    // line is typed again (after Ctrl+C) until the pane shows it, and only then sent.
    auto typeLine = [&](const std::string& line) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            run("xdotool", {"windowfocus", "--sync", window});
            if (attempt > 0) run("xdotool", {"key", "ctrl+c"});
            run("xdotool", {"type", "--delay", "20", QString::fromStdString(line)});
            if (pumpUntil([&] { return someSessionShows(line); }, patience)) {
                run("xdotool", {"key", "Return"});
                return true;
            }
        }
        return false;
    };
    auto screenHas = [](const std::string& text) { return someSessionShows(text); };

    // While the window stays active the command ends unannounced.
    ASSERT_TRUE(typeLine("sleep 11; echo active-$((6*7))")) << app.err();
    ASSERT_TRUE(pumpUntil([&] { return screenHas("active-42"); }, patience + 11)) << app.err();

    FocusThief thief;
    ASSERT_TRUE(typeLine("sleep 11; echo inactive-$((6*7))")) << app.err();
    thief.take();
    ASSERT_TRUE(pumpUntil([&] { return server.posted.size() == 1; }, patience + 11)) << app.err();
    EXPECT_TRUE(toldAsLasting(server.posted[0].body, "Команда завершилась за ")) << server.posted[0];

    ASSERT_TRUE(typeLine("sh -c 'sleep 11; exit 2'")) << app.err();
    thief.take();
    ASSERT_TRUE(pumpUntil([&] { return server.posted.size() == 2; }, patience + 11)) << app.err();
    EXPECT_TRUE(toldAsLasting(server.posted[1].body, "Команда завершилась с кодом 2 за ")) << server.posted[1];
    EXPECT_TRUE(screenHas("inactive-42"));
}

TEST_F(TerminalWindows, TheLastOutputGoesToTheClipboard) {
    RunningApp app({"--new-terminal"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    const QString window = QString::fromStdString(windowsNamed("Терминал").front());
    // Keys typed while the window is still taking the focus can go astray on a loaded
    // display: the line is typed again (after a fresh prompt) until the pane shows its output.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        run("xdotool", {"windowfocus", "--sync", window});
        if (attempt > 0) run("xdotool", {"key", "ctrl+c"});
        run("xdotool", {"type", "--delay", "20", "printf 'first\\nclip-%s\\n' $((6*7))"});
        run("xdotool", {"key", "Return"});
        shown = pumpUntil([] { return someSessionShows("clip-42"); }, patience);
    }
    ASSERT_TRUE(shown) << app.err();
    std::string copied;
    EXPECT_TRUE(pumpUntil(
        [&] {
            run("xdotool", {"windowfocus", "--sync", window});
            run("xdotool", {"key", "ctrl+shift+a"});
            copied = run("xclip", {"-o", "-selection", "clipboard"});
            return copied.find("clip-42") != std::string::npos;
        },
        patience))
        << copied;
    EXPECT_EQ(copied.substr(0, copied.find_last_not_of('\n') + 1), "first\nclip-42") << copied;
}

TEST_F(TerminalWindows, TheShellHasThePaneSizeInANewWindowTabAndSplitAndAfterAResize) {
    RunningApp app({"--new-terminal"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    const QString window = QString::fromStdString(windowsNamed("Терминал").front());
    std::optional<Probe> first = probe(window, "window", true);
    ASSERT_TRUE(first) << app.err();
    EXPECT_TRUE(sameSize(first));
    EXPECT_EQ(first->at, 1);

    // A command line longer than a row goes on at the start of the next one: the pane's
    // cursor ends up as many rows further down as the shell took.
    const std::string tail = "; bash " + probeScript() + " wrap";
    std::string digits;
    while (digits.size() + tail.size() + 2 < 300) digits += static_cast<char>('0' + digits.size() % 10);
    const std::string line = ": " + digits + tail;
    ASSERT_EQ(line.size(), 300u);
    ASSERT_TRUE(typeAndRun(window, line)) << "the pane never showed the whole line";
    std::optional<Probe> wrapped;
    ASSERT_TRUE(pumpUntil([&] { return (wrapped = probed("wrap")).has_value(); }, patience));
    EXPECT_TRUE(sameSize(wrapped));
    const int columns = wrapped->paneColumns;
    // The prompt on row 2, then the line over ceil(300 / columns) rows at least.
    EXPECT_GE(wrapped->at, 2 + (300 + columns - 1) / columns)
        << "the line was drawn over " << wrapped->at - 2 << " rows";

    run("xdotool", {"key", "ctrl+shift+t"});
    ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 2; }, patience)) << termList();
    EXPECT_TRUE(sameSize(probe(window, "tab")));

    run("xdotool", {"key", "ctrl+shift+d"});
    ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 3; }, patience)) << termList();
    std::optional<Probe> split = probe(window, "split");
    EXPECT_TRUE(sameSize(split));
    ASSERT_TRUE(split);

    run("xdotool", {"windowsize", "--sync", window, "1000", "700"});
    const std::string oldWidth = std::to_string(split->sttyColumns) + "x";
    EXPECT_TRUE(pumpUntil([&] { return termList().find(oldWidth) == std::string::npos; }, patience))
        << "no pane took the new width: " << termList();
    std::optional<Probe> resized = probe(window, "resized");
    EXPECT_TRUE(sameSize(resized));
    ASSERT_TRUE(resized);
    EXPECT_GT(resized->paneColumns, split->paneColumns);

    // A session made elsewhere, at a size of its own, takes the size of the pane it is
    // attached to.
    const std::string made = newSession();
    ASSERT_FALSE(made.empty());
    run(TAVRIN_KELVANE_BINARY, {"--attach-terminal", QString::fromStdString(made)});
    QString attached;
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const std::string& id : windowsNamed("Терминал"))
                if (QString::fromStdString(id) != window) attached = QString::fromStdString(id);
            return !attached.isEmpty();
        },
        patience))
        << app.err();
    EXPECT_TRUE(sameSize(probe(attached, "attached")));
}

TEST_F(TerminalWindows, ClosingAsksAboutAProgramStartedSinceTheWindowOpened) {
    RunningApp app({"--new-terminal"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    ASSERT_TRUE(pumpUntil([] { return runningApp::occurrences(termList(), "clients 1") == 1; }, patience)) << termList();
    const QString window = QString::fromStdString(windowsNamed("Терминал").front());
    ASSERT_TRUE(typeAndRun(window, "sleep 100")) << app.err();
    ASSERT_TRUE(pumpUntil([] { return termList().find("[sleep]") != std::string::npos; }, patience)) << termList();
    run("xdotool", {"windowfocus", "--sync", window});
    run("xdotool", {"key", "ctrl+shift+w"});
    // The question is a window of its own beside the terminal window, which stays.
    std::string question;
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const std::string& id : windowsNamed("Терминал"))
                if (QString::fromStdString(id) != window) question = id;
            return !question.empty();
        },
        patience))
        << "closed without asking: " << termList();
    // "Оставить работать" is the question's default button.
    EXPECT_TRUE(pumpUntil(
        [&] {
            run("xdotool", {"windowfocus", "--sync", QString::fromStdString(question)});
            run("xdotool", {"key", "Return"});
            return pumpUntil([] { return windowsNamed("Терминал").empty(); }, 5);
        },
        patience));
    EXPECT_TRUE(pumpUntil(
        [] {
            std::string listed = termList();
            return listed.find("[sleep]") != std::string::npos && listed.find("clients 0") != std::string::npos;
        },
        patience))
        << "the session runs on, detached: " << termList();
}

TEST_F(TerminalWindows, TheSettingsCommandOpensTheSettingsWindowFromTheMenuAndByItsKeys) {
    // The settings open at the pane they last showed: the general one the first time.
    auto settingsShown = [] { return !windowsNamed("Основные").empty(); };
    {
        RunningApp app({"--new-terminal"}, true);
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
        const QString window = QString::fromStdString(windowsNamed("Терминал").front());
        // The application menu comes first in the window's menu bar, "Настройки…" first in it.
        EXPECT_TRUE(pumpUntil(
            [&] {
                run("xdotool", {"windowfocus", "--sync", window});
                run("xdotool", {"mousemove", "--window", window, "30", "10", "click", "1"});
                run("xdotool", {"key", "Down", "Return"});
                return pumpUntil(settingsShown, 5);
            },
            patience))
            << app.err();
    }
    RunningApp app({"--new-terminal"}, true);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(pumpUntil([] { return windowsNamed("Терминал").size() == 1; }, patience)) << app.err();
    ASSERT_FALSE(settingsShown());
    const QString window = QString::fromStdString(windowsNamed("Терминал").front());
    EXPECT_TRUE(pumpUntil(
        [&] {
            run("xdotool", {"windowfocus", "--sync", window});
            run("xdotool", {"key", "ctrl+shift+comma"});
            return pumpUntil(settingsShown, 5);
        },
        patience))
        << app.err();
}

}  // namespace
}  // namespace TerminalWindowsTest
