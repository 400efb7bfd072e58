// The scheme browser: what it lists, what it previews on a window's panes and puts back,
// what "Применить" writes for each choice, importing and exporting scheme files, and the
// window's own controls.

#include "SchemeWindows.hpp"

#include "EventLoop.hpp"
#include "LabelFit.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"

#include "Platform/Files.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Terminals/SchemeViews.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSchemeWindow.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace SchemeBrowserTest {
namespace {

using Filter = SchemeBrowserModel::Filter;
using Slot = TerminalProfiles::Slot;

// The window inside its screen. The default offscreen screen (800 × 600) is narrower than
// any the windows are made for (from 1366 × 768): there only its height is held to it.
void expectOnScreen(const QWidget& window) {
    // For a top-level window geometry() is in screen coordinates and leaves out any title bar or
    // border, so the comparison covers the content area alone.
    const QRect room = window.screen()->availableGeometry();
    const QRect frame = window.geometry();
    const bool madeFor = room.width() >= 1366;
    // On a room 800 wide and 600 high, a window 900 wide with top 0 and bottom 599 passes, since
    // just the vertical edges are compared. From a width of 1366 on, contains() requires all four
    // edges to lie inside.
    EXPECT_TRUE(madeFor ? room.contains(frame) : frame.top() >= room.top() && frame.bottom() <= room.bottom())
        << frame.width() << "x" << frame.height() << " on " << room.width() << "x" << room.height();
}

// Keeps the order of the input, so comparing two results checks the order of the schemes as well
// as which ones are there.
std::vector<std::string> names(const std::vector<TerminalScheme>& schemes) {
    std::vector<std::string> out;
    for (const TerminalScheme& s : schemes) out.push_back(s.name);
    return out;
}

TEST(SchemeBrowser, SearchesByNameAnyCaseAndSplitsTheSchemesIntoDarkAndLight) {
    SchemeWindows w;
    SchemeBrowserModel m(*w.terminals, nullptr, std::nullopt, std::nullopt);
    const std::vector<std::string> all = names(w.profiles->allSchemes());
    EXPECT_EQ(names(m.visibleSchemes()), all);  // the store's order, unsorted
    // A query of nothing but blanks has to count as no query, or the list would come up empty for
    // a user who typed a space.
    m.query = " \t ";
    EXPECT_EQ(names(m.visibleSchemes()), all);
    // The built-in scheme first, then the collection's of that name.
    m.query = "DRAC";
    // The two names differ in case alone and both are expected: the search ignores case, yet the
    // names still tell two schemes apart.
    EXPECT_EQ(names(m.visibleSchemes()), (std::vector<std::string>{"Dracula", "dracula"}));
    // Blanks around the query are dropped before matching, while the hyphen inside it still has to
    // match.
    m.query = "  solarized-d ";
    EXPECT_EQ(names(m.visibleSchemes()), (std::vector<std::string>{"solarized-dark", "solarized-dark-normal-brights"}));

    // The query has to go before the filters are tried. With it still set, the two lists would
    // split the matches alone and their sizes would not add up to the whole store.
    m.query.clear();
    m.filter = Filter::dark;
    const std::vector<TerminalScheme> dark = m.visibleSchemes();
    m.filter = Filter::light;
    const std::vector<TerminalScheme> light = m.visibleSchemes();
    // Together with the loops below this shows a true split: no scheme can pass isDark() in one
    // list and fail it in the other, so matching totals mean that none was dropped.
    EXPECT_EQ(dark.size() + light.size(), all.size());
    for (const TerminalScheme& s : dark) EXPECT_TRUE(SchemeLibrary::isDark(s.background)) << s.name;
    for (const TerminalScheme& s : light) EXPECT_FALSE(SchemeLibrary::isDark(s.background)) << s.name;
    const std::vector<std::string> darkNames = names(dark), lightNames = names(light);
    // The checks above would also hold if one list were empty; a known scheme on each side rules
    // that out.
    EXPECT_TRUE(std::ranges::find(darkNames, "Kelvane Dark") != darkNames.end());
    EXPECT_TRUE(std::ranges::find(lightNames, "Kelvane Light") != lightNames.end());
}

TEST(SchemeBrowser, OpenedWithoutAWindowWorksOnTheDefaultProfileAndTouchesNoPane) {
    SchemeWindows w;
    // This window is open but not handed to the model. Its pane wears "a", the profile the model
    // works on, so a preview that leaked out through the profile would change this pane's
    // background.
    TerminalWindowController& c = w.open({{"a", std::nullopt}});
    const Rgb before = SchemeWindows::background(c.paneViews().front());
    SchemeBrowserModel m(*w.terminals, nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(m.profileID(), "a");
    EXPECT_FALSE(m.hasWindow());
    // The first member of a Choice is true for the window alone and false for a slot of the
    // profile. With no window to speak of, it has to start as false.
    EXPECT_EQ(m.choice, (SchemeBrowserModel::Choice{false, Slot::always}));
    EXPECT_EQ(m.selection, "Kelvane Dark");
    // Asserted because the next line indexes the list. The three entries are the profile's slots;
    // the entry for the window alone is absent.
    ASSERT_EQ(m.choices().size(), 3u);
    EXPECT_EQ(m.choices()[1].second, QStringLiteral("Профиль «Обычный»: в тёмном режиме"));
    m.select("Dracula");
    EXPECT_EQ(SchemeWindows::background(c.paneViews().front()), before);
    m.restore();
    EXPECT_EQ(SchemeWindows::background(c.paneViews().front()), before);
}

TEST(SchemeBrowser, CancellingAfterSeveralSelectionsPutsEveryPaneBackExactly) {
    SchemeWindows w;
    // The last pane gets the focus, so the model starts from profile "b" and its window scheme
    // although the first pane wears "a".
    TerminalWindowController& c = w.open({{"a", std::nullopt}, {"b", "Dracula"}});
    std::vector<TerminalPane*> panes = c.paneViews();
    // Read before the model exists, since select() repaints the panes and the original colour
    // could not be read afterwards.
    const Rgb first = SchemeWindows::background(panes[0]);
    {
        SchemeBrowserModel m(*w.terminals, &c, std::nullopt, std::nullopt);
        // The focused pane has a window scheme: the window alone, that scheme selected.
        EXPECT_EQ(m.profileID(), "b");
        EXPECT_EQ(m.choice, (SchemeBrowserModel::Choice{true, Slot::always}));
        EXPECT_EQ(m.selection, "Dracula");
        EXPECT_EQ(m.choices().back().second, QStringLiteral("Только это окно"));
        // Two selections in a row, because the state to go back to is the one before the first
        // preview. A model that noted the panes' state anew at each select() would restore
        // "Solarized Light" here.
        for (const char* name : {"Solarized Light", "Kelvane Light"}) {
            m.select(name);
            for (TerminalPane* p : panes) {
                // The preview is carried by the override of each pane, including the one that had
                // none, so the earlier value has to be remembered pane by pane.
                EXPECT_EQ(p->schemeOverride, name);
                EXPECT_EQ(SchemeWindows::background(p), w.backgroundOf(name));
            }
        }
        m.restore();
        m.select("Solarized Dark");  // finished: nothing more happens
        m.apply();
    }
    // The background alone would not prove this. An override of "Kelvane Dark" paints the same
    // colour as the profile does, but it would keep the pane from following later changes to its
    // profile.
    EXPECT_EQ(panes[0]->schemeOverride, std::nullopt);
    EXPECT_EQ(panes[1]->schemeOverride, "Dracula");
    EXPECT_EQ(SchemeWindows::background(panes[0]), first);
    EXPECT_EQ(SchemeWindows::background(panes[1]), w.backgroundOf("Dracula"));
    // Also covers the apply() that came after restore(): had it still worked, "a" might now hold
    // another scheme.
    EXPECT_EQ(w.profiles->profile("a").scheme, "Kelvane Dark");
}

TEST(SchemeBrowser, AProfileWithALightSchemeInLightModeStartsOnItsLightSlot) {
    SchemeWindows w;
    // Set before the window opens, because the profiles ask for the mode through a callback that
    // reads this field, and open() applies the profiles to the panes.
    w.dark = false;
    TerminalWindowController& c = w.open({{"b", std::nullopt}});
    SchemeBrowserModel m(*w.terminals, &c, std::nullopt, std::nullopt);
    // The pane has no window scheme, so the choice falls on the profile, and light mode together
    // with a light scheme leads to the light slot.
    EXPECT_EQ(m.choice, (SchemeBrowserModel::Choice{false, Slot::light}));
    EXPECT_EQ(m.selection, "Kelvane Light");
    // A profile and a slot passed in take precedence over the current mode: the dark slot is
    // chosen although the mode is light, and the selection is the scheme held in that slot.
    SchemeBrowserModel given(*w.terminals, nullptr, std::string("b"), Slot::dark);
    EXPECT_EQ(given.choice, (SchemeBrowserModel::Choice{false, Slot::dark}));
    EXPECT_EQ(given.selection, "Kelvane Dark");
    given.restore();
    m.restore();
}

TEST(SchemeBrowser, ApplyingWritesTheChosenSlotAndClearsTheWindowsSchemes) {
    struct Case {
        SchemeBrowserModel::Choice choice;
        std::string scheme;
        std::optional<std::string> lightScheme;
    };
    // Profile "a": "Kelvane Dark" and no light scheme.
    const Case cases[] = {
        {{false, Slot::always}, "Dracula", std::nullopt},
        {{false, Slot::dark}, "Dracula", "Kelvane Dark"},  // light mode looks as before
        {{false, Slot::light}, "Kelvane Dark", "Dracula"},
    };
    for (const Case& k : cases) {
        // Built anew for each case, since apply() changes the profile and the next case expects
        // "a" to hold "Kelvane Dark" and no light scheme again.
        SchemeWindows w;
        // "a" comes last to get the focus and so becomes the profile being edited. The first pane
        // wears the other profile and a window scheme, to show what applying does to a pane whose
        // profile is not the one written.
        TerminalWindowController& c = w.open({{"b", "Solarized Dark"}, {"a", std::nullopt}});
        SchemeBrowserModel m(*w.terminals, &c, std::nullopt, std::nullopt);
        ASSERT_EQ(m.profileID(), "a");
        m.select("Dracula");
        // Set after select() on purpose: changing the target leaves the selected scheme alone, so
        // "Dracula" is what gets written in all three cases.
        m.choice = k.choice;
        m.apply();
        const TerminalProfile& a = w.profiles->profile("a");
        // In the dark case "Dracula" takes the place of "Kelvane Dark", and the old scheme moves
        // to lightScheme. In the light case the main scheme stays and lightScheme goes from empty
        // to "Dracula".
        EXPECT_EQ(a.scheme, k.scheme);
        EXPECT_EQ(a.lightScheme, k.lightScheme);
        EXPECT_EQ(w.profiles->recent().front(), "Dracula");
        // Every pane of the window follows its profile again, the other profile's too.
        for (TerminalPane* p : c.paneViews()) EXPECT_EQ(p->schemeOverride, std::nullopt);
        // The first pane wore "Solarized Dark" when opened and "Dracula" in the preview. It now
        // shows the scheme of "b" for dark mode, so the override was cleared and the pane
        // repainted as well.
        EXPECT_EQ(SchemeWindows::background(c.paneViews()[0]), w.backgroundOf("Kelvane Dark"));
        // The model noted "Solarized Dark" for the first pane before previewing. Putting that back
        // now would undo part of what was applied.
        m.restore();  // after applying: nothing to put back
        EXPECT_EQ(c.paneViews()[0]->schemeOverride, std::nullopt);
    }
}

TEST(SchemeBrowser, ApplyingToTheWindowAloneChangesNoProfileAndNotesTheScheme) {
    SchemeWindows w;
    TerminalWindowController& c = w.open({{"a", std::nullopt}, {"a", std::nullopt}});
    // A copy, not a reference, so the comparison below is against the profiles as they were before
    // apply().
    const std::vector<TerminalProfile> before = w.profiles->profiles();
    SchemeBrowserModel m(*w.terminals, &c, std::nullopt, std::nullopt);
    m.select("Dracula");
    m.choice = {true, Slot::always};
    m.apply();
    EXPECT_EQ(w.profiles->profiles(), before);
    // The whole list is compared, so selecting and then applying a scheme may note it just once.
    EXPECT_EQ(w.profiles->recent(), std::vector<std::string>{"Dracula"});
    // For the window alone the overrides are the result itself, so they stay on both panes after
    // apply(), where a choice of a profile slot clears them.
    for (TerminalPane* p : c.paneViews()) EXPECT_EQ(p->schemeOverride, "Dracula");
}

TEST(SchemeBrowser, ExportsEveryFormatUnderItsProposedNameAndReadsItBack) {
    SchemeWindows w;
    const TerminalScheme dracula = w.profiles->scheme("Dracula");
    const struct {
        SchemeFormat format;
        const char* file;
    } cases[] = {{SchemeFormat::iTerm, "Dracula.itermcolors"},
                 {SchemeFormat::ghostty, "Dracula"},
                 {SchemeFormat::kitty, "Dracula.conf"},
                 {SchemeFormat::warp, "Dracula.yaml"}};
    for (const auto& c : cases) {
        // The extension depends on the format, and one of the four has none: the ghostty file is
        // named just "Dracula".
        EXPECT_EQ(SchemeBrowserModel::exportFileName(dracula, c.format), QString::fromUtf8(c.file));
        TestFolder out;
        // The name is built from the format's raw value and not from the proposed file name, so
        // the import has to recognise the content without the usual extension.
        const std::filesystem::path file = out / ("Mine-" + std::string(c.format.rawValue()));
        ASSERT_TRUE(SchemeBrowserModel::exportScheme(dracula, c.format, file)) << c.file;
        std::optional<TerminalScheme> back = w.profiles->importScheme(file);
        ASSERT_TRUE(back) << c.file;
        // The imported scheme is called after the file, not "Dracula", which keeps it apart from
        // the built-in scheme it was exported from.
        EXPECT_EQ(back->name, file.stem().string());
        // Compared exactly, as text. iTerm files hold colour components as real numbers, so this
        // also shows that the way there and back lands on the same hex digits.
        EXPECT_EQ(back->ansi, dracula.ansi) << c.file;
        EXPECT_EQ(back->background, dracula.background) << c.file;
    }
}

TEST(SchemeBrowserWindow, ImportSelectsTheNewSchemeAndAFailedReadChangesNothing) {
    SchemeWindows w;
    TerminalSchemeWindow window(*w.terminals);
    // Lets the window count as shown and be laid out without appearing on a screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    TestFolder files;
    std::string kitty;
    // The remainder keeps the last digit to one character, so each colour has six digits: color12
    // becomes #203042.
    for (int i = 0; i < 16; ++i) kitty += "color" + std::to_string(i) + " #20304" + std::to_string(i % 10) + "\n";
    kitty += "foreground #EEEEEE\nbackground #FAFAFA\n";
    ASSERT_TRUE(Files::writeAtomically(files / "Night Owl.conf", kitty));
    ASSERT_TRUE(Files::writeAtomically(files / "notes.txt", "just text\n"));
    // Captured by reference below, so assigning a new path before each import is enough to change
    // what the chooser returns.
    std::filesystem::path chosen;
    int alerts = 0;
    // Takes the place of the file dialog, which would wait for a user; it has to be set before the
    // first importScheme().
    window.chooseImportFile = [&]() -> std::optional<std::filesystem::path> { return chosen; };
    window.importFailed = [&] { ++alerts; };

    window.open(std::nullopt, std::nullopt);
    // The search and the filter are moved off their defaults first. Otherwise a failed import that
    // reset them would look the same as one that left them alone.
    window.searchField()->setText(QStringLiteral("drac"));
    window.filterButton(Filter::dark)->click();
    chosen = files / "notes.txt";
    window.importScheme();
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(w.profiles->imported().empty());
    EXPECT_EQ(window.model()->query, "drac");
    EXPECT_EQ(window.model()->filter, Filter::dark);

    chosen = files / "Night Owl.conf";
    window.importScheme();
    EXPECT_EQ(alerts, 1);
    // "Night Owl" does not contain "drac", and its background #FAFAFA is light, so both the search
    // and the dark filter would hide it. That is why a successful import resets them before the
    // new row can be selected.
    EXPECT_EQ(window.model()->selection, "Night Owl");
    EXPECT_EQ(window.model()->query, "");
    EXPECT_EQ(window.model()->filter, Filter::all);
    EXPECT_TRUE(window.searchField()->text().isEmpty());
    ASSERT_TRUE(window.list()->currentItem());
    // The scheme's name is read from the row's user data, which is how a row is tied to its
    // scheme.
    EXPECT_EQ(window.list()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("Night Owl"));

    // A binary preset takes its file's name; a file of 2 MiB is refused like text.
    std::filesystem::copy_file(std::filesystem::path(TAVRIN_FIXTURES) / "schemes" / "Ocean-binary.itermcolors",
                               files / "Deep Sea.itermcolors");
    chosen = files / "Deep Sea.itermcolors";
    window.importScheme();
    EXPECT_EQ(window.model()->selection, "Deep Sea");
    // The file starts with the same valid colours, and the '#' run begins on a line of its own,
    // which kitty treats as a comment. Its size, 2,097,152 bytes plus the colours, is therefore
    // what gets it refused.
    ASSERT_TRUE(Files::writeAtomically(files / "Big.conf", kitty + std::string(2 * 1024 * 1024, '#')));
    chosen = files / "Big.conf";
    window.importScheme();
    // The count is a running total: one alert for the plain text and one for the big file.
    EXPECT_EQ(alerts, 2);
    EXPECT_EQ(window.model()->selection, "Deep Sea");
    ASSERT_EQ(w.profiles->imported().size(), 2u);
    window.close();
}

TEST(SchemeBrowserWindow, ExportIntoAFolderThatCannotBeWrittenBeepsAndLeavesNoFile) {
    SchemeWindows w;
    TerminalSchemeWindow window(*w.terminals);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    TestFolder out;
    // A plain file where the folder should be: no user may write under it.
    ASSERT_TRUE(Files::writeAtomically(out / "not-a-folder", "x"));
    int beeps = 0;
    QString proposed;
    window.beep = [&] { ++beeps; };
    // Notes the proposed name and then answers with a path that cannot be created, so a single
    // export checks both the name and the failure.
    window.chooseExportFile = [&](const QString& name) -> std::optional<std::filesystem::path> {
        proposed = name;
        return out / "not-a-folder" / name.toStdString();
    };
    window.open(std::nullopt, std::nullopt);
    window.exportScheme(SchemeFormat::kitty);
    EXPECT_EQ(proposed, QStringLiteral("Kelvane Dark.conf"));
    EXPECT_EQ(beeps, 1);
    // exists() answers false, and does not throw, when a part of the path is a plain file.
    EXPECT_FALSE(std::filesystem::exists(out / "not-a-folder" / "Kelvane Dark.conf"));
    // The same export into a real folder succeeds without another beep, which ties the first beep
    // to the failed write and not to exporting as such.
    window.chooseExportFile = [&](const QString& name) -> std::optional<std::filesystem::path> { return out / name.toStdString(); };
    window.exportScheme(SchemeFormat::kitty);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(std::filesystem::exists(out / "Kelvane Dark.conf"));
    window.close();
}

TEST(SchemeBrowserWindow, EscapeOrOpeningAgainRestoresThePreviewAndApplyWritesTheProfile) {
    SchemeWindows w;
    TerminalSchemeWindow window(*w.terminals);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.open(std::string("a"), std::nullopt);
    EXPECT_EQ(window.choicePicker()->count(), 3);  // no window: no "Только это окно"
    // An exact match tells "Dracula" from "dracula", which is in the list too.
    window.list()->setCurrentItem(window.list()->findItems(QStringLiteral("Dracula"), Qt::MatchExactly).value(0));
    window.open(std::string("a"), std::nullopt);  // again while open: the first opening is undone
    EXPECT_EQ(window.model()->selection, "Kelvane Dark");
    EXPECT_TRUE(window.isVisible());
    // Closing also drops the model, so a pointer taken from model() must not be kept past this
    // point.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.model(), nullptr);
    EXPECT_EQ(w.profiles->profile("a").scheme, "Kelvane Dark");

    window.open(std::string("a"), Slot::always);
    // Finds the row by its user data instead of a fixed position, so the order of the list does
    // not matter here.
    for (int i = 0; i < window.list()->count(); ++i)
        if (window.list()->item(i)->data(Qt::UserRole).toString() == QStringLiteral("Dracula"))
            window.list()->setCurrentRow(i);
    EXPECT_TRUE(window.applyButton()->isEnabled());
    EXPECT_TRUE(window.exportButton()->isEnabled());
    // One click has to do both: write the selected scheme to the slot passed to open() and close
    // the window.
    window.applyButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(w.profiles->profile("a").scheme, "Dracula");
}

// At every text size up to one and a half the sample keeps its whole height and nothing
// cuts it: the detail column scrolls where the window, held to the screen, is too low. The
// picker shows its longest entry whole, past its usual 380 where the text needs more, and
// so do the filter's and the bar's buttons: the window grows for them.
// build/tests/renders/scheme-browser-x<scale>[-<screen>]-light.png show the window.
TEST(SchemeBrowserWindow, TheSampleThePickerAndTheButtonsStayWholeAtTextScalesUpToOneAndAHalf) {
    // The optional screen name goes into the picture's file name, so runs on different screens do
    // not overwrite each other; left empty, it adds no dash.
    QString screenName = qEnvironmentVariable("TAVRIN_TESTS_SCREEN");
    if (!screenName.isEmpty()) screenName.prepend('-');
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        // Declared before the windows and so destroyed after them: they are built, measured and
        // torn down within its lifetime.
        const TextScaled text(scale);
        SchemeWindows w;
        TerminalSchemeWindow window(*w.terminals);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.open(std::string("a"), std::nullopt);
        window.list()->setCurrentRow(4);  // Dracula
        // Layout work that is still queued has to run first, or the sizes below would be read too
        // early.
        ASSERT_TRUE(pumpQueued());
        expectOnScreen(window);
        const SchemeSample* sample = nullptr;
        // Goes through all child widgets with dynamic_cast, which tells the type from C++ itself
        // and does not depend on the class having a Qt meta-object of its own. The first match is
        // kept.
        for (const QWidget* child : window.findChildren<QWidget*>())
            if (!sample) sample = dynamic_cast<const SchemeSample*>(child);
        ASSERT_TRUE(sample);
        // Height alone is not enough: the sample may have its full height and still be clipped by
        // a widget around it, which the next check looks for.
        EXPECT_GE(sample->height(), sample->sizeHint().height());
        if (const QWidget* around = labelFit::cutBy(*sample)) ADD_FAILURE() << "cut by " << labelFit::describe(*around);
        const QComboBox& picker = *window.choicePicker();
        const QFontMetrics metrics(picker.font());
        int longest = 0;
        for (int i = 0; i < picker.count(); ++i) longest = std::max(longest, metrics.horizontalAdvance(picker.itemText(i)));
        // With no entries the longest width would be 0 and the comparison below would pass without
        // testing anything.
        ASSERT_GT(longest, 0);
        // The entry's text, the frame and the arrow beside it.
        EXPECT_GE(picker.width(), picker.sizeHint().width());
        EXPECT_GT(picker.width(), longest);
        const QStringList narrow = narrowTexts(window);
        EXPECT_TRUE(narrow.isEmpty()) << narrow.join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(TavrinDesignTest::savePicture(
            window, rendersFolder() + "/scheme-browser-x" + QString::number(scale) + screenName + "-light.png"));
        window.close();
    }
}

TEST(SchemeBrowserWindow, Renders) {
    for (const bool dark : {false, true}) {
        // The palette belongs to the whole application and is set before the window is built,
        // while w.dark tells the profiles which mode to use. The two are independent and have to
        // agree.
        QApplication::setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        SchemeWindows w;
        w.dark = dark;
        TerminalSchemeWindow window(*w.terminals);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.open(std::string("a"), std::nullopt);
        window.list()->setCurrentRow(4);  // Dracula, the last built-in scheme
        QCoreApplication::processEvents();
        EXPECT_TRUE(TavrinDesignTest::savePicture(window, rendersFolder() + "/scheme-browser-" + (dark ? "dark" : "light") + ".png"));
        window.close();
    }
    // Puts the light palette back for whatever test runs next in this process. The loop uses
    // EXPECT and not ASSERT, so a failed picture does not skip this line.
    QApplication::setPalette(TavrinDesignTest::lightPalette());
}

}  // namespace
}  // namespace SchemeBrowserTest
