/*
 * Exercises the autostart entry in two ways: through `Monitor`, which switches it and announces
 * the change, and through `LoginItem` directly, with entries edited on disk. Status is derived
 * from the file as it stands, so the tests rewrite the file and ask again. Entries that
 * registration writes are also run through `desktop-file-validate`. Both tests use the same file
 * under the configuration folder.
 */
#include "QuietMonitor.hpp"
#include "EventLoop.hpp"

#include "Tavrin_Kelvane/LoginItem/LoginItem.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Clock.hpp"
#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/ProgramPath.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace loginItemTest {
namespace {

namespace fs = std::filesystem;

// desktop-file-validate on the entry: its status and everything it said.
Bounded::Result validated() {
    // A missing validator gives status -1 with a message, so the callers' check for 0 fails and
    // prints the reason instead of passing unnoticed.
    const std::string validator = ProgramPath::find("desktop-file-validate");
    if (validator.empty()) return Bounded::Result{-1, "", "desktop-file-validate is not installed", false, false, 0};
    return Bounded::run(validator, {LoginItem::file().string()}, 30);
}

// A program at a path that needs every kind of quoting an Exec value has.
fs::path awkwardProgram() {
    // The folder name carries a double quote, dollar sign, backticks, percent sign, backslash and
    // spaces.
    const fs::path folder = Paths::configHome().parent_path() / "we\"ird $dir `x` 100% back\\slash";
    fs::create_directories(folder);
    const fs::path program = folder / "tavrin kelvane";
    // A copy of a real executable, so the entry's program exists; overwriting lets the helper run
    // again over an earlier copy.
    fs::copy_file("/bin/true", program, fs::copy_options::overwrite_existing);
    return program;
}

TEST(LoginItem, TheMonitorSwitchesTheAutostartEntryOnAndOff) {
    EXPECT_EQ(LoginItem::file(), Paths::configHome() / "autostart" / "tavrin-kelvane.desktop");
    Monitor monitor(quietMonitor());
    EXPECT_EQ(monitor.loginItem(), LoginItemStatus::notRegistered);
    int announced = 0;
    QObject::connect(&monitor, &Monitor::changed, [&](Monitor::Published which) {
        if (which == Monitor::Published::loginItem) ++announced;
    });

    monitor.setLoginItem(true);
    EXPECT_EQ(monitor.loginItem(), LoginItemStatus::enabled);
    std::optional<std::string> text = Files::read(LoginItem::file());
    ASSERT_TRUE(text);
    std::optional<DesktopEntry::Entry> entry = DesktopEntry::parse(*text);
    ASSERT_TRUE(entry && entry->exec);
    // Splitting the Exec value has to give back one word, the running program's own path, with no
    // arguments.
    EXPECT_EQ(DesktopEntry::execWords(*entry->exec),
              std::vector<std::string>{QCoreApplication::applicationFilePath().toStdString()});
    const Bounded::Result check = validated();
    EXPECT_EQ(check.status, 0) << check.output << check.errors;
    EXPECT_EQ(check.output + check.errors, "");

    monitor.setLoginItem(false);
    EXPECT_EQ(monitor.loginItem(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(Files::exists(LoginItem::file()));
    monitor.setLoginItem(false);  // nothing there to remove: still off
    EXPECT_EQ(monitor.loginItem(), LoginItemStatus::notRegistered);
    // One announcement for each of the three calls, including the second switching off, which left
    // the status as it was.
    EXPECT_EQ(announced, 3);
    monitor.willTerminate();
}

TEST(LoginItem, AnEntryCountsWhenItIsOnAndItsProgramIsThere) {
    const fs::path program = awkwardProgram();
    ASSERT_TRUE(LoginItem::registerProgram(program));
    EXPECT_EQ(LoginItem::status(), LoginItemStatus::enabled);
    const Bounded::Result check = validated();
    EXPECT_EQ(check.status, 0) << check.output << check.errors;
    const std::string written = *Files::read(LoginItem::file());

    struct Case {
        std::string added;
        LoginItemStatus status;
    };
    for (const Case& c : {Case{"Hidden=true\n", LoginItemStatus::notRegistered},
                          Case{"X-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
                          Case{"Hidden=false\n", LoginItemStatus::enabled}}) {
        SCOPED_TRACE(c.added);
        // Starts again from the entry as registered, so the cases don't add up.
        std::string text = written;
        // Put before the entry's own keys, so that it is the first of its name.
        text.insert(text.find('\n') + 1, c.added);
        ASSERT_TRUE(Files::writeAtomically(LoginItem::file(), text));
        EXPECT_EQ(LoginItem::status(), c.status);
    }

    // Switching on again replaces an entry that was switched off.
    ASSERT_TRUE(Files::writeAtomically(LoginItem::file(), written + "Hidden=true\n"));
    ASSERT_TRUE(LoginItem::registerProgram(program));
    EXPECT_EQ(LoginItem::status(), LoginItemStatus::enabled);

    // The entry itself is untouched and still on; losing its program is enough to turn the status
    // to `notFound`.
    fs::remove(program);
    EXPECT_EQ(LoginItem::status(), LoginItemStatus::notFound);
    ASSERT_TRUE(Files::writeAtomically(LoginItem::file(), "[Desktop Entry]\nType=Application\nName=X\n"));
    EXPECT_EQ(LoginItem::status(), LoginItemStatus::notFound);  // starts nothing
    ASSERT_TRUE(Files::writeAtomically(LoginItem::file(), "not an entry\n"));
    // Text that is no desktop entry counts as not registered, unlike the entry above, which parses
    // but has no Exec.
    EXPECT_EQ(LoginItem::status(), LoginItemStatus::notRegistered);
}

}  // namespace
}  // namespace loginItemTest
