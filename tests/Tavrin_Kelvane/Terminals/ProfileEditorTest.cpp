// The profile editor: the picker rows for stored values, every change written through to
// the store, the light-scheme switch and scheme rows, triggers, the start folder, and the
// scheme the browser writes taken over by an open form.

#include "SchemeWindows.hpp"

#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Terminals/ProfileEditor.hpp"
#include "Tavrin_Kelvane/Terminals/SchemePreview.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ProfileEditorTest {
namespace {

using Slot = TerminalProfiles::Slot;
using Rows = std::vector<std::int64_t>;

// Sizes are shown in whole points, so 12.5 becomes 13, which the fixed list already has, and no
// row is added. A size of 19 does add one: 9 to 18 fill indexes 0 to 9, so it lands at index 10,
// before 20.
TEST(ProfileEditorRows, AStoredValueOutsideTheListJoinsItInOrder) {
    EXPECT_EQ(ProfileEditor::sizeRows(12.5), (Rows{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24, 28, 32, 36}));
    EXPECT_EQ(ProfileEditor::sizeRows(40).back(), 40);
    EXPECT_EQ(ProfileEditor::sizeRows(19).at(10), 19);
    EXPECT_EQ(ProfileEditor::scrollbackRows(3000), (Rows{1000, 3000, 5000, 10000, 20000, 50000, 100000, 200000}));
    // 1000 is already a fixed row and must not appear twice, so there are seven rows here against
    // eight for 3000.
    EXPECT_EQ(ProfileEditor::scrollbackRows(1000), (Rows{1000, 5000, 10000, 20000, 50000, 100000, 200000}));
    // An unset spacing is shown as 110, the same as a stored 1.1. Other factors are rounded to a
    // whole percent, 1.234 to 123 and 1.013 to 101, and a percent outside the 13 fixed rows makes
    // a fourteenth.
    const struct {
        std::optional<double> stored;
        std::int64_t shown;
        std::size_t rows;
    } spacing[] = {{std::nullopt, 110, 13}, {1.1, 110, 13}, {1.234, 123, 14}, {1.013, 101, 14}, {2.0, 200, 14}};
    for (const auto& c : spacing) {
        EXPECT_EQ(ProfileEditor::spacingPercent(c.stored), c.shown) << c.stored.value_or(0);
        const Rows rows = ProfileEditor::spacingRows(c.stored);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_TRUE(std::ranges::is_sorted(rows));
    }
    const Rows withOdd = ProfileEditor::spacingRows(1.234);
    EXPECT_EQ(*(std::ranges::find(withOdd, 123) - 1), 120);
    EXPECT_EQ(*(std::ranges::find(withOdd, 123) + 1), 125);
}

// Member order matters: the editor refers to the store in `w`, and its callback writes to
// `browsed`, so it is declared last and destroyed first. The callback also captures `this`, so an
// Edited has to stay where it was built.
struct Edited {
    SchemeWindows w;
    std::vector<std::pair<std::string, Slot>> browsed;
    std::unique_ptr<ProfileEditor> editor;

    // The change reaches the store before the editor is built from the same copy, so form and
    // store start out equal.
    explicit Edited(const std::function<void(TerminalProfile&)>& change = {}) {
        TerminalProfile a = w.profiles->profile("a");
        if (change) change(a);
        w.profiles->update(a);
        editor = std::make_unique<ProfileEditor>(*w.profiles, a, [this](const std::string& id, Slot slot) {
            browsed.emplace_back(id, slot);
        });
    }
    // Looks the profile up in the store at every call, so expectations see what was really written
    // and not the form's working copy.
    const TerminalProfile& stored() const { return w.profiles->profile("a"); }
    // Picks a row as a user would. QComboBox emits `activated` only for a user's choice, not for
    // setCurrentIndex, so it is emitted by hand. A missing text fails the test but returns only
    // from this helper; the caller goes on.
    static void choose(QComboBox& box, const QString& text) {
        const int i = box.findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box.setCurrentIndex(i);
        Q_EMIT box.activated(i);
    }
};

TEST(ProfileEditor, PickersShowStoredValuesAndWriteWhatIsChosen) {
    Edited e([](TerminalProfile& p) {
        p.fontSize = 12.5;
        p.lineSpacing = 1.234;
        p.scrollbackLines = 3000;
    });
    ProfileEditor& f = *e.editor;
    EXPECT_EQ(f.sizePicker()->currentText(), QStringLiteral("13"));
    EXPECT_TRUE(f.spacingPicker()->currentText().startsWith(QStringLiteral("123")));
    // 3000 sits between 1000 and 5000, hence index 1.
    EXPECT_EQ(f.scrollbackPicker()->currentIndex(), 1);
    EXPECT_EQ(e.stored().fontSize, 12.5);  // showing writes nothing

    Edited::choose(*f.sizePicker(), QStringLiteral("12"));
    EXPECT_EQ(e.stored().fontSize, 12);
    Edited::choose(*f.spacingPicker(), ProfileEditor::percentText(110));
    // Compared exactly: 110 percent has to come back as the very double 1.1, not merely close to
    // it.
    EXPECT_EQ(e.stored().lineSpacing, 1.1);
    Edited::choose(*f.cursorPicker(), QStringLiteral("Черта"));
    EXPECT_EQ(e.stored().cursor, "bar");
    Edited::choose(*f.fontPicker(), QStringLiteral("Системный моноширинный"));
    EXPECT_EQ(e.stored().fontName, "");
    // A machine may have no monospaced family, and front() on an empty list is undefined.
    if (!ProfileEditor::monospacedFamilies().empty()) {
        const QString family = ProfileEditor::monospacedFamilies().front();
        Edited::choose(*f.fontPicker(), family);
        EXPECT_EQ(e.stored().fontName, family.toStdString());  // a family name, as the panes read it
    }
    // No Return and no loss of focus follows: the typed text has to reach the store by itself.
    QTest::keyClicks(f.nameField(), QStringLiteral(" 2"));
    EXPECT_EQ(e.stored().name, "Обычный 2");
    EXPECT_EQ(e.stored().lightScheme, std::nullopt);  // nothing else changed on the way
}

TEST(ProfileEditor, TheLightSwitchAddsKelvaneLightAndMovesTheSchemeRowToTheDarkSlot) {
    Edited e;
    ProfileEditor& f = *e.editor;
    EXPECT_EQ(f.lightSchemeButton(), nullptr);
    f.schemeButton()->click();
    f.lightSwitch()->box()->click();
    EXPECT_EQ(e.stored().lightScheme, "Kelvane Light");
    // The light row is looked for only after pending events have run, so a form that rebuilds its
    // rows from the event loop passes too.
    QCoreApplication::processEvents();
    ASSERT_NE(f.lightSchemeButton(), nullptr);
    // The buttons are asked for again after the switch, not kept from before, as the rows may have
    // been rebuilt. The first click was reported for the `always` slot; this same row now reports
    // `dark`.
    f.schemeButton()->click();
    f.lightSchemeButton()->click();
    EXPECT_EQ(e.browsed, (std::vector<std::pair<std::string, Slot>>{{"a", Slot::always}, {"a", Slot::dark}, {"a", Slot::light}}));
    EXPECT_EQ(f.schemeButton()->toolTip(), QStringLiteral("Выбрать…"));

    // Off and on again: "Kelvane Light", not the earlier choice.
    e.w.profiles->setScheme("Dracula", std::string("a"), Slot::light);
    // The store was changed behind the form's back, so the form is told by hand before the switch
    // is used.
    f.storeChanged();
    QCoreApplication::processEvents();
    f.lightSwitch()->box()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.stored().lightScheme, std::nullopt);
    EXPECT_EQ(f.lightSchemeButton(), nullptr);
    f.lightSwitch()->box()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.stored().lightScheme, "Kelvane Light");
}

TEST(ProfileEditor, TakesOverTheSchemesTheStoreGetsAndKeepsItsOtherFields) {
    Edited e;
    ProfileEditor& f = *e.editor;
    QTest::keyClicks(f.nameField(), QStringLiteral("!"));
    TerminalProfile elsewhere = e.stored();
    elsewhere.scheme = "Dracula";
    elsewhere.badge = "from elsewhere";
    e.w.profiles->update(elsewhere);
    // Only the scheme is taken from the store. The badge set elsewhere is not, and the working
    // copy's empty one replaces it in the store.
    f.storeChanged();
    EXPECT_EQ(f.profile().scheme, "Dracula");
    EXPECT_EQ(f.profile().badge, "");
    EXPECT_EQ(e.stored().badge, "");  // the working copy went back whole
    EXPECT_EQ(e.stored().name, "Обычный!");
    EXPECT_EQ(f.schemeButton()->findChild<SchemePreview*>()->text(), QStringLiteral("Dracula"));
    // The profile gone from the store: nothing is taken over, nothing stored.
    e.w.profiles->setProfiles({e.w.profiles->profile("b")});
    f.storeChanged();
    EXPECT_EQ(f.profile().scheme, "Dracula");
    // Still one profile: writing the working copy back here would have brought the removed "a" to
    // life again.
    EXPECT_EQ(e.w.profiles->profiles().size(), 1u);
}

TEST(ProfileEditor, TriggersAreAddedChangedAndRemovedByTheirRows) {
    Edited e;
    ProfileEditor& f = *e.editor;
    f.addTriggerButton()->click();
    f.addTriggerButton()->click();
    ASSERT_EQ(e.stored().triggers.size(), 2u);
    for (const TerminalTrigger& t : e.stored().triggers) {
        EXPECT_EQ(t.pattern, "error|failed");
        EXPECT_EQ(t.action, "notify");
        EXPECT_TRUE(t.enabled);
    }
    EXPECT_NE(e.stored().triggers[0].id, e.stored().triggers[1].id);
    EXPECT_EQ(e.stored().triggers[0].id.size(), 36u);

    // Two rows give two pickers and four fields, so `fields[1]` is the second field of the first
    // row. These pointers are used again after an action is chosen, so that choice must change the
    // row in place and not rebuild it.
    QList<QComboBox*> actions = f.triggerRows()->findChildren<QComboBox*>();
    QList<QLineEdit*> fields = f.triggerRows()->findChildren<QLineEdit*>();
    ASSERT_EQ(actions.size(), 2);
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[1]->placeholderText(), QStringLiteral("Сообщение"));
    Edited::choose(*actions[0], QStringLiteral("Ввести текст"));
    EXPECT_EQ(fields[1]->placeholderText(), QStringLiteral("Текст"));
    EXPECT_EQ(e.stored().triggers[0].action, "send");
    EXPECT_TRUE(actions[0]->findText(QStringLiteral("Внимание в панели задач")) >= 0);

    // Copied, not referenced, because the removal below changes the vector that holds it.
    const std::string kept = e.stored().triggers[1].id;
    f.triggerRows()->findChildren<QToolButton*>().front()->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(e.stored().triggers.size(), 1u);
    EXPECT_EQ(e.stored().triggers[0].id, kept);
    EXPECT_EQ(f.triggerRows()->findChildren<QComboBox*>().size(), 1);
}

TEST(ProfileEditor, ThePathFieldShowsOnlyForAFolderOfItsOwnAndKeepsItsText) {
    // A path is stored, but the folder choice is not "path", so the field starts hidden.
    Edited e([](TerminalProfile& p) { p.directoryPath = "~/src"; });
    ProfileEditor& f = *e.editor;
    f.show();
    EXPECT_FALSE(f.pathField()->isVisibleTo(&f));
    Edited::choose(*f.directoryPicker(), QStringLiteral("Эта папка"));
    EXPECT_TRUE(f.pathField()->isVisibleTo(&f));
    EXPECT_EQ(f.pathField()->placeholderText(), QStringLiteral("~/Developer"));
    EXPECT_EQ(e.stored().directory, "path");
    Edited::choose(*f.directoryPicker(), QStringLiteral("Домашняя"));
    EXPECT_FALSE(f.pathField()->isVisibleTo(&f));
    EXPECT_EQ(e.stored().directory, "home");
    // Choosing the home folder only hides the path; the text stays stored for a later switch back.
    EXPECT_EQ(e.stored().directoryPath, "~/src");
}

TEST(ProfileEditor, Renders) {
    for (const bool dark : {false, true}) {
        // The palette belongs to the whole application, so it is set before the form is built and
        // put back to light after the loop for the tests that follow.
        QApplication::setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        Edited e([](TerminalProfile& p) {
            p.lightScheme = "Kelvane Light";
            p.triggers = {{"T1", "error:", "notify", "", true}, {"T2", "password:", "send", "hunter2", false}};
        });
        QScrollArea area;
        area.setAttribute(Qt::WA_DontShowOnScreen);
        area.setWidgetResizable(true);
        // QScrollArea::setWidget takes ownership, so the unique_ptr has to let go or the form
        // would be deleted twice. `area` is declared after `e`, so the form goes before the store
        // it refers to.
        ProfileEditor* f = e.editor.release();
        f->setContentsMargins(16, 16, 16, 16);
        area.setWidget(f);
        // The area is sized from the form's own height hint, so the picture holds the whole form
        // and not a scrolled part.
        area.resize(560, f->sizeHint().height() + 4);
        area.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TavrinDesignTest::savePicture(area, rendersFolder() + "/profile-editor-" + (dark ? "dark" : "light") + ".png"));
    }
    QApplication::setPalette(TavrinDesignTest::lightPalette());
}

}  // namespace
}  // namespace ProfileEditorTest
