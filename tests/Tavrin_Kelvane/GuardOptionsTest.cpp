// The guard options: the ceiling picker and its custom editor, the warning while the
// helper is not ready, the simulators switch, the settings window they sit in, and
// renders on each appearance: build/tests/renders/guard-options-<light|dark>.png and
// ceiling-editor-<light|dark>.png.

#include "EventLoop.hpp"
#include "QuietMonitor.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "ViewRender.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Fans/HelperNeededLine.hpp"
#include "Tavrin_Kelvane/Options/CeilingEditor.hpp"
#include "Tavrin_Kelvane/Options/GuardOptions.hpp"
#include "Tavrin_Kelvane/Options/OptionPicker.hpp"
#include "Tavrin_Kelvane/Options/OptionTexts.hpp"
#include "Tavrin_Kelvane/Options/QueueGuardOptions.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace guardOptionsTest {
namespace {

// Unsigned 64-bit, since 16 * GiB is 17179869184 and would overflow a 32-bit int.
constexpr std::uint64_t GiB = 1ull << 30;
constexpr const char* ceilingRow = "Лимит памяти для ИИ";
constexpr const char* feature = "Лимит памяти ставит помощник Kelvane.";

UserDefaults shared() { return *UserDefaults::open(QueueGuardSettings::suite); }
// An empty result means that nothing was stored, which differs from a stored 0, the value for
// "Нет".
std::optional<std::int64_t> storedCeiling() { return shared().integer(OverloadGuard::ceilingKey); }

// The guard options of the settings window on a machine with `memory` bytes.
struct Scene {
    // The starting values are read from the store here, so a scene shows whatever was stored
    // before it was built.
    explicit Scene(std::uint64_t memory = 16 * GiB)
        : options(fans, GuardOptions::storedSimulators(), GuardOptions::storedCeiling(), memory) {}

    // Searched by accessible name on each call, and null if no picker has it; the helpers below
    // use the result without a check.
    QComboBox* picker() const {
        for (QComboBox* p : options.findChildren<QComboBox*>())
            if (p->accessibleName() == QString::fromUtf8(ceilingRow)) return p;
        return nullptr;
    }
    QStringList items() const {
        QStringList out;
        // A leading dash marks an item with a separator above it, so one string list checks both
        // texts and grouping.
        for (const OptionPicker::Item& item : OptionPicker::items(picker()))
            out << (item.separatorBefore ? "—" + item.text : item.text);
        return out;
    }
    void choose(const QString& text) const {
        // Setting the index from code would not emit activated, which Qt keeps for a user's
        // choice, so the signal is sent by hand. A failed assertion leaves only this helper; the
        // calling test goes on.
        const int index = picker()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        Q_EMIT picker()->activated(index);
    }
    HelperNeededLine* warning() const { return options.findChild<HelperNeededLine*>(); }
    bool warned() const { return warning() && !warning()->isHidden(); }

    // Must stay above the options: members are built in declaration order and destroyed in
    // reverse, so the controller exists before the options receive it and outlives them.
    FanController fans;
    GuardOptions options;
};

void type(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        // The key code is 0 because a line edit inserts the event's text. The events go straight
        // to the field, one per character and without waiting for the event loop.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &key);
    }
}

// For keys that act rather than insert, such as Escape and Return, so the event carries no text.
void press(QWidget* widget, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

QPushButton* button(QWidget* view, const char* text) {
    for (QPushButton* b : view->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
}

// "Другой…" chosen; the editor it opened, with its field cleared.
QLineEdit* openEditor(Scene& scene) {
    scene.choose(QStringLiteral("Другой…"));
    CeilingEditor* editor = scene.options.editor();
    if (!editor || !editor->isVisible()) return nullptr;
    auto* field = editor->findChild<QLineEdit*>();
    // Selecting leaves the starting value readable; the first typed character then replaces all of
    // it.
    field->selectAll();
    return field;
}

TEST(GuardOptions, CeilingTextsAndLimits) {
    const QLocale russian = TavrinDesignTest::russian();
    // Stored megabytes are divided by 1024 and shown with at most one decimal: 11000 / 1024 is
    // about 10.74, so "10,7", while 12288 gives a plain "12". Zero means no ceiling.
    const struct {
        std::int64_t megabytes;
        QLocale locale;
        const char* text;
    } texts[] = {
        {4096, russian, "4 ГБ"}, {1536, russian, "1,5 ГБ"}, {1536, TavrinDesignTest::english(), "1.5 ГБ"},
        {12288, russian, "12 ГБ"}, {11000, russian, "10,7 ГБ"}, {0, russian, "Нет"},
    };
    for (const auto& c : texts) EXPECT_EQ(OptionTexts::ceilingText(c.megabytes, c.locale), QString::fromUtf8(c.text)) << c.megabytes;

    // Memory is rounded down to whole gigabytes but never below 1: 16.5 GiB gives 16, and both
    // half a GiB and 0 give 1.
    const struct {
        std::uint64_t memory;
        int gb;
    } machines[] = {{16 * GiB, 16}, {16 * GiB + GiB / 2, 16}, {GiB, 1}, {GiB / 2, 1}, {0, 1}};
    for (const auto& c : machines) EXPECT_EQ(OptionTexts::memoryGB(c.memory), c.gb) << c.memory;

    // Typed values are held between 1 and the machine's memory: 20 on 16 GB becomes 16, and -5
    // becomes 1.
    const struct {
        long long typed;
        int memoryGB;
        int accepted;
    } accepted[] = {{20, 16, 16}, {0, 16, 1}, {-5, 16, 1}, {8, 16, 8}, {3, 1, 1}};
    for (const auto& c : accepted) EXPECT_EQ(OptionTexts::acceptedGB(c.typed, c.memoryGB), c.accepted) << c.typed;

    // The editor's starting value is rounded down too, with 1 as its minimum: 1536 MB is 1.5 GB
    // and starts at 1.
    EXPECT_EQ(OptionTexts::customStartGB(12288), 12);
    EXPECT_EQ(OptionTexts::customStartGB(0), 1);
    EXPECT_EQ(OptionTexts::customStartGB(1536), 1);
}

TEST(GuardOptions, TheHelpersStateFollowsTheFeatureSentence) {
    using Kind = FanController::HelperState::Kind;
    const struct {
        Kind kind;
        const char* text;
    } cases[] = {
        {Kind::needsApproval, "Лимит памяти ставит помощник Kelvane. Он установлен, но выключен."},
        {Kind::unavailable, "Лимит памяти ставит помощник Kelvane. Он не отвечает."},
        {Kind::notInstalled, "Лимит памяти ставит помощник Kelvane."},
        {Kind::ready, "Лимит памяти ставит помощник Kelvane."},
    };
    // The "x" passed along with the kind appears in none of the expected texts. Only two kinds add
    // a sentence; the other two leave the feature sentence alone.
    for (const auto& c : cases) EXPECT_EQ(helperNeededText(feature, {c.kind, "x"}), c.text);
}

TEST(GuardOptions, TheCeilingPickerOffersTheChoicesAndWarnsWhileTheHelperIsNotReady) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    Scene scene;
    EXPECT_EQ(scene.items(), (QStringList{"Нет", "4 ГБ", "6 ГБ", "8 ГБ", "12 ГБ", "—Другой…"}));
    // Nothing is stored yet, so 12 GB is what the options show by default.
    EXPECT_EQ(scene.picker()->currentText(), QStringLiteral("12 ГБ"));
    // This build's helper never answers.
    ASSERT_TRUE(scene.warned());
    EXPECT_EQ(scene.warning()->text(), QStringLiteral("Лимит памяти ставит помощник Kelvane. Он не отвечает."));
    EXPECT_FALSE(storedCeiling());  // showing writes nothing

    scene.choose(QStringLiteral("Нет"));
    // A ceiling of 0 needs no helper, so the warning goes although the helper still does not
    // answer; choosing 6 GB brings it back.
    EXPECT_EQ(storedCeiling(), 0);
    EXPECT_FALSE(scene.warned());
    scene.choose(QStringLiteral("6 ГБ"));
    EXPECT_EQ(storedCeiling(), 6144);
    EXPECT_TRUE(scene.warned());

    // The simulators switch: on when missing, stored when changed.
    QCheckBox* simulators = scene.options.findChild<QCheckBox*>();
    ASSERT_TRUE(simulators);
    EXPECT_EQ(simulators->accessibleName(), QStringLiteral("И симуляторы, запущенные ИИ"));
    EXPECT_TRUE(simulators->isChecked());
    simulators->click();
    // The switch started checked with nothing stored, so one click has to write an explicit false.
    EXPECT_EQ(shared().flag(OverloadGuard::simulatorsKey), false);
}

TEST(GuardOptions, TheCustomEditorStoresWholeGigabytesWithinTheMachinesMemory) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    Scene scene;
    // Leaves room above the picker, where the editor is expected to open.
    scene.options.move(200, 400);
    scene.options.show();

    // "Готово" with 20 on a machine of 16 GiB stores 16 GiB; the picker stays meanwhile.
    QLineEdit* field = openEditor(scene);
    ASSERT_TRUE(field);
    EXPECT_EQ(scene.options.editor()->gb(), 12);
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    EXPECT_EQ(scene.picker()->currentText(), QStringLiteral("12 ГБ"));
    EXPECT_TRUE(scene.options.editor()->windowFlags() & Qt::Popup);
    // Above the picker, pointing down at it.
    EXPECT_LE(scene.options.editor()->frameGeometry().bottom(), scene.picker()->mapToGlobal(QPoint(0, 0)).y());
    type(field, "20");
    // The editor keeps 20 as typed; the limit applies only on acceptance, when 20 becomes 16 and
    // is stored as 16 * 1024 = 16384.
    EXPECT_EQ(scene.options.editor()->gb(), 20);
    button(scene.options.editor(), "Готово")->click();
    EXPECT_EQ(storedCeiling(), 16384);
    EXPECT_EQ(scene.picker()->currentText(), QStringLiteral("16 ГБ"));
    // After acceptance the editor may be gone or merely hidden; either passes.
    EXPECT_FALSE(scene.options.editor() && scene.options.editor()->isVisible());

    // "Отмена", Escape and a click outside (the popup closes) change nothing.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        field = openEditor(scene);
        ASSERT_TRUE(field);
        // Accepting this would store 3072, so an unchanged 16384 shows that the edit was dropped.
        type(field, "3");
        // Kept because it is read again after closing, which relies on the editor outliving its
        // own close.
        CeilingEditor* editor = scene.options.editor();
        if (way == 0) button(editor, "Отмена")->click();
        if (way == 1) press(field, Qt::Key_Escape);
        if (way == 2) editor->close();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(storedCeiling(), 16384);
    }

    // The stepper stays within 1 to the machine's memory.
    field = openEditor(scene);
    ASSERT_TRUE(field);
    CeilingEditor* editor = scene.options.editor();
    QWidget* up = nullptr;
    for (QWidget* w : editor->findChildren<QWidget*>())
        if (w->accessibleName() == QStringLiteral("Больше")) up = w;
    ASSERT_TRUE(up);
    // The editor opens at the stored 16, already the machine's limit, so a step up must change
    // neither the value nor the field.
    static_cast<QAbstractButton*>(up)->click();
    EXPECT_EQ(editor->gb(), 16);
    EXPECT_EQ(field->text(), QStringLiteral("16"));
    press(field, Qt::Key_Escape);

    // From "Нет" the editor starts at 1; 0 and Return store 1 GB.
    scene.choose(QStringLiteral("Нет"));
    field = openEditor(scene);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    type(field, "0");
    press(field, Qt::Key_Return);
    EXPECT_EQ(storedCeiling(), 1024);

    // A custom ceiling is an item of its own among the choices.
    field = openEditor(scene);
    ASSERT_TRUE(field);
    // The "1" replaces the selected text and the "0" is added after it, so 10 * 1024 = 10240 is
    // stored and its item lands between 8 and 12.
    type(field, "10");
    press(field, Qt::Key_Return);
    EXPECT_EQ(storedCeiling(), 10240);
    EXPECT_EQ(scene.items(), (QStringList{"Нет", "4 ГБ", "6 ГБ", "8 ГБ", "10 ГБ", "12 ГБ", "—Другой…"}));
    EXPECT_EQ(scene.picker()->currentText(), QStringLiteral("10 ГБ"));
    scene.options.hide();
}

TEST(GuardOptions, TheSettingsWindowHoldsBothGroupsAndTheHelperLinkOpensIt) {
    Monitor monitor(quietMonitor());
    Scene scene;
    ASSERT_TRUE(scene.warned());
    // The window must not exist yet, so that the link is what creates it.
    EXPECT_FALSE(SettingsWindow::window());
    QPushButton* link = button(scene.warning(), "Настроить помощника…");
    ASSERT_TRUE(link);
    link->click();  // no fan control here: the general pane
    QWidget* window = SettingsWindow::window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->findChild<QueueGuardOptions*>());
    EXPECT_TRUE(window->findChild<GuardOptions*>());
    SettingsWindow::show("fans");  // any pane: the same window
    EXPECT_EQ(SettingsWindow::window(), window);
    window->close();
    // Closing does not remove the window at once, so events run until it is gone; a window left
    // behind would break the check for none at the start of this test.
    EXPECT_TRUE(pumpUntil([] { return !SettingsWindow::window(); }));
    monitor.willTerminate();
}

TEST(GuardOptions, RendersOnEachAppearance) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    FanController fans;
    renderView("guard-options", 420, [&](QWidget& frame) {
        return new GuardOptions(fans, GuardOptions::storedSimulators(), GuardOptions::storedCeiling(), 16 * GiB, &frame);
    });
    // The custom ceiling editor as "Другой…" opens it, inside a frame rather than as a popup.
    renderView("ceiling-editor", 280, [](QWidget& frame) {
        auto* editor = new CeilingEditor(12, 16, {}, {}, &frame);
        // Replaces the editor's own window flags so that it is laid out as a child of the frame;
        // Qt hides a widget whose flags change, so it has to be shown after this call.
        editor->setWindowFlags(Qt::Widget);
        return editor;
    });
}

}  // namespace
}  // namespace guardOptionsTest
