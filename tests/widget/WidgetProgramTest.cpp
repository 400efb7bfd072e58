// The built tavrin-widget from outside: its flags and its refusal without a display here;
// on a virtual display (the test entry runs it under xvfb-run) its window as xprop and
// xwininfo read it, one copy per size, and what it shows before and after a reload.

#include "EventLoop.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProcessSpawn.hpp"
#include "VantorCore/Companion/WidgetSnapshot.hpp"
#include "widget/LoadWidget.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Starts the built widget as a separate process and checks it from outside: by exit status and
// error text in the first test, by its X window in the others. Display is an X client of its own
// that finds a window by process id and reads its place and pixels, and Widget ties a process to a
// scope. The display tests skip unless Qt runs on xcb, check ok(), start a Widget and wait until
// windowOf gives a nonzero id before measuring. The last test also shares the summary and the
// reload file with the running widget.
extern char** environ;

namespace widgetProgramTest {
namespace {

const std::string program = TAVRIN_WIDGET_BINARY;

// This process's environment without the names given.
std::vector<std::string> environmentWithout(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        // The "=" is part of the match, so dropping DISPLAY removes "DISPLAY=:0" but keeps a
        // longer name such as "DISPLAYS=1".
        for (const std::string& name : names) dropped = dropped || entry.starts_with(name + "=");
        if (!dropped) out.push_back(entry);
    }
    return out;
}

// The usage cases run without a display too and still expect 2, so the arguments must be checked
// before the display is tried: "--family huge" gives 2, "--family large" gives 1.
TEST(WidgetProgram, WithoutADisplayItSaysSoAndAnUnknownSizeIsRefused) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> display;
        int status;
        std::string errors;
    };
    const std::string usage = "usage: tavrin-widget --family small|medium|large\n";
    const std::vector<Case> cases{
        {{"--family", "large"}, std::nullopt, 1, "tavrin-widget: no display\n"},
        {{"--family=small"}, ":987", 1, "tavrin-widget: no display\n"},  // no server there
        {{"--family", "huge"}, std::nullopt, 2, usage},
        {{"--family"}, std::nullopt, 2, usage},
        {{}, std::nullopt, 2, usage},
        {{"--family", "large", "--x"}, std::nullopt, 2, usage},
    };
    for (const Case& c : cases) {
        Bounded::Options options;
        // The other two names go as well: with either left in, Qt could start on another platform
        // and never miss the X display.
        options.environment = environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        // Added only after the inherited DISPLAY was dropped, so the child never gets two entries
        // of that name.
        if (c.display) options.environment->push_back("DISPLAY=" + *c.display);
        const Bounded::Result result = Bounded::run(program, c.arguments, 60, options);
        EXPECT_EQ(result.status, c.status) << c.arguments.size();
        EXPECT_EQ(result.errors, c.errors);
    }
}

// The X display the test runs on, for finding and reading the widget's window.
class Display {
public:
    // A null name makes xcb read DISPLAY from the environment. A failed connection still comes
    // back as an object, which is why ok() asks for its error state and the destructor disconnects
    // in either case.
    Display() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Display() { xcb_disconnect(connection_); }
    bool ok() const { return connection_ && xcb_connection_has_error(connection_) == 0; }

    // The mapped top-level window of process `pid`; 0 when there is none yet.
    xcb_window_t windowOf(pid_t pid) {
        // Only direct children of the root are searched; a window that a window manager has put
        // inside a frame of its own would not be found.
        const xcb_window_t root = this->root();
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        // xcb allocates replies with malloc, so each is held with std::free. The null error
        // argument drops the error, and a failed request shows only as a null reply.
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr), &std::free);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr),
                &std::free);
            // A window can vanish between the tree query and this one; its null reply is skipped
            // like an unmapped window, and the caller's next poll looks again.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
                xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                       nullptr),
                &std::free);
            // One 32-bit item was asked for, so a usable value is exactly 4 bytes. A window
            // without the property answers with length 0, and its value must not be read.
            if (property && xcb_get_property_value_length(property.get()) == 4 &&
                *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())) == std::uint32_t(pid))
                return children[i];
        }
        return 0;
    }

    // The window's pixels as the screen shows them.
    std::string pixels(xcb_window_t window, int width, int height) {
        // The bytes are in the server's own pixel layout, good for comparing two readings of one
        // window but not as a portable picture. The server refuses an area that reaches outside
        // the window, and a refusal gives an empty string.
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(width),
                                              std::uint16_t(height), ~0u),
                                nullptr),
            &std::free);
        if (!image) return {};
        return std::string(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                           std::size_t(xcb_get_image_data_length(image.get())));
    }

    // Where the window lies on the screen, in the root window's coordinates.
    std::optional<QRect> geometry(xcb_window_t window) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
        if (!size) return std::nullopt;
        // The position in the geometry reply is relative to the parent window, so the window's own
        // origin (0, 0) is translated to the root instead; only width and height come from the
        // first reply.
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
            xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root(), 0, 0),
                                            nullptr),
            &std::free);
        if (!at) return std::nullopt;
        return QRect(at->dst_x, at->dst_y, size->width, size->height);
    }

    // The screen's size.
    QSize screen() const {
        // The first screen of the setup, the same one root() uses, so sizes and positions agree. A
        // broken connection has no setup to read, hence ok() first.
        const xcb_screen_t* first = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        return {first->width_in_pixels, first->height_in_pixels};
    }

private:
    xcb_atom_t atom(const char* name) {
        // The 0 asks the server to create the atom if it is new, so XCB_ATOM_NONE comes back only
        // when the request itself fails.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }
    xcb_connection_t* connection_;
};

// A running widget, ended with the test.
class Widget {
public:
    explicit Widget(const std::string& family) {
        ProcessSpawn::Request request;
        request.executable = program;
        request.arguments = {"--family", family};
        pid_ = ProcessSpawn::start(request);
    }
    ~Widget() {
        // Needed before kill: a pid of 0 would signal the test's whole process group, and -1 every
        // process it may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // Waiting reaps the child and holds the destructor until it is gone, so a later test can
        // start the same size without meeting this copy.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// The form xprop and xwininfo take after -id. The longest result, "0x" with eight digits and the
// closing zero, is 11 characters and fits.
std::string hex(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// Everything but the load is fixed, the date included, so two summaries differ only in `cpu` and a
// changed picture can be put down to it. The sizes are widened to 64 bits before the shift, as 8
// << 30 does not fit an int.
void writeSummary(double cpu) {
    WidgetSnapshot s;
    s.date = Clock::fromSecondsSince1970(1'797'314'969);
    s.cpu = cpu;
    s.memoryUsed = std::uint64_t{8} << 30;
    s.memoryTotal = std::uint64_t{16} << 30;
    s.disks = {{"Диск", std::int64_t{100} << 30, std::int64_t{500} << 30, false}};
    s.save(LoadWidget::snapshotFile());
}

TEST(WidgetProgramOnDisplay, TheWindowSitsBelowOnEveryDesktopOutsideTheTaskBarAndEachSizeRunsOnce) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    Display display;
    ASSERT_TRUE(display.ok());
    Widget large("large");
    ASSERT_GT(large.pid(), 0);
    xcb_window_t window = 0;
    // The condition also stores the id it found, so `window` is set once the wait succeeds.
    ASSERT_TRUE(pumpUntil([&] { return (window = display.windowOf(large.pid())) != 0; }));

    const Bounded::Result xprop = Bounded::run("/usr/bin/xprop", {"-id", hex(window), "_NET_WM_STATE", "_NET_WM_DESKTOP"}, 60);
    ASSERT_EQ(xprop.status, 0) << xprop.errors;
    for (const char* state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                              "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_NE(xprop.output.find(state), std::string::npos) << state << " in " << xprop.output;
    // 4294967295 is 0xFFFFFFFF, the value that the window manager hints define as "on all
    // desktops".
    EXPECT_NE(xprop.output.find("_NET_WM_DESKTOP(CARDINAL) = 4294967295"), std::string::npos) << xprop.output;
    const Bounded::Result info = Bounded::run("/usr/bin/xwininfo", {"-id", hex(window)}, 60);
    // The newline closes the number, so a width of 3640 would not pass for 364.
    EXPECT_NE(info.output.find("Width: 364\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Height: 382\n"), std::string::npos) << info.output;

    // A second copy of the size ends at once; another size shows beside it.
    const Bounded::Result second = Bounded::run(program, {"--family", "large"}, 60);
    // Status 0: finding the size already shown is no failure. `large` must still be running here,
    // or this copy would stay up instead of ending.
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.errors, "tavrin-widget: the large widget is already shown\n");
    Widget small("small");
    ASSERT_TRUE(pumpUntil([&] { return display.windowOf(small.pid()) != 0; }));
    EXPECT_NE(Bounded::run("/usr/bin/xwininfo", {"-id", hex(display.windowOf(small.pid()))}, 60).output.find("Width: 170\n"),
              std::string::npos);
}

// The three sizes shown together: each lies inside the screen and none covers another.
// The display entry's screen is tall enough for one column; an entry of its own runs this
// on a 1366 × 768 one, where they need two.
TEST(WidgetProgramOnDisplay, TheThreeSizesShownTogetherLieInsideTheScreen) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    Display display;
    ASSERT_TRUE(display.ok());
    const QRect room(QPoint(0, 0), display.screen());
    // Set by an entry that asks for a certain screen, as in "1366x768"; without it any size is
    // accepted.
    if (const QString wanted = qEnvironmentVariable("TAVRIN_TESTS_SCREEN"); !wanted.isEmpty()) {
        EXPECT_EQ(QStringLiteral("%1x%2").arg(room.width()).arg(room.height()), wanted);
    }
    Widget small("small");
    Widget medium("medium");
    Widget large("large");
    std::vector<QRect> placed;
    // All three were started before the first wait and live until the test ends, so each is
    // measured while the others run.
    for (const Widget* widget : {&small, &medium, &large}) {
        ASSERT_GT(widget->pid(), 0);
        xcb_window_t window = 0;
        ASSERT_TRUE(pumpUntil([&] { return (window = display.windowOf(widget->pid())) != 0; }));
        const std::optional<QRect> at = display.geometry(window);
        ASSERT_TRUE(at);
        placed.push_back(*at);
    }
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // QRect edges are inclusive: a 1366 wide room ends at x = 1365, and two windows that only
        // touch, one ending at 363 and the next starting at 364, do not intersect.
        EXPECT_TRUE(room.contains(placed[i])) << text(placed[i]) << " on " << text(room);
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].intersects(placed[j])) << text(placed[i]) << " covers " << text(placed[j]);
    }
}

TEST(WidgetProgramOnDisplay, ANewSummaryShowsOnlyOnceTheReloadFileIsReplaced) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    Display display;
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(Files::createDirectories(Paths::appGroupFolder()));
    // Written before the widget starts, so its first picture already shows this load.
    writeSummary(0.1);
    Widget widget("medium");
    xcb_window_t window = 0;
    ASSERT_TRUE(pumpUntil([&] { return (window = display.windowOf(widget.pid())) != 0; }));
    // The first picture: painted, and the same twice running.
    std::string shown;
    ASSERT_TRUE(pumpUntil([&] {
        // An empty reading is a failed request and all zero bytes a window not painted yet. Two
        // equal readings 200 ms apart then rule out a picture caught halfway.
        const std::string a = display.pixels(window, 364, 170);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (a.empty() || a.find_first_not_of('\0') == std::string::npos || a != display.pixels(window, 364, 170))
            return false;
        shown = a;
        return true;
    }));

    writeSummary(0.9);
    // Not read again by itself: the renewal is minutes away.
    QElapsedTimer quiet;
    quiet.start();
    // The summary on disk is already the new one, so any change within these 1.5 seconds would
    // mean it was read without a reload request.
    while (quiet.elapsed() < 1500) {
        EXPECT_EQ(display.pixels(window, 364, 170), shown);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    QElapsedTimer reload;
    // Started before the file is replaced, so the time printed covers the whole way from request
    // to changed pixels.
    reload.start();
    ASSERT_TRUE(Files::replaceUnsynced(LoadWidget::reloadFile(), "now\n"));
    EXPECT_TRUE(pumpUntil([&] { return display.pixels(window, 364, 170) != shown; }));
    // A second on an idle machine; more is allowed for a loaded one.
    std::cout << "the new summary showed after " << reload.elapsed() << " ms\n";
}

}  // namespace
}  // namespace widgetProgramTest
