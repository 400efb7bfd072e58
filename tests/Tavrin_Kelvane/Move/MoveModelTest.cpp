// The move window's model on disks and candidates of the test's own: which disk is
// chosen and stored, what a proposal ticks, folders the owner picks (sized in the
// background, never offered twice), and how a proposal is answered or declined.

#include "MoveScene.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Move/MoveViewTexts.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace moveModelTest {
namespace {

using namespace moveScene;

// Sets up disks and candidates in a MoveScene, builds a MoveModel from the scene's options and
// then drives it as the window would, through refresh, chooseFolder, ticks and decline. Sizes are
// measured in the background, so a test waits with settled() before it reads items, ticks or
// totals. The disk choice also lives outside the model, in the user defaults under "moveDisk", and
// is read back from there. Proposals likewise are kept by Relocation as well as by the model, and
// the last test compares both.
std::optional<std::string> storedDisk() {
    std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.TavrinVantor");
    return defaults ? defaults->text("moveDisk") : std::nullopt;
}

// Stands for a choice made earlier, so it has to run before the model is refreshed.
void storeDisk(const std::string& path) { UserDefaults::open("com.plorva.TavrinVantor")->set("moveDisk", path); }

// Each case gets its own scene and model, and checks the choice in the model and in the stored
// setting.
TEST(MoveModel, KeepsTheChosenDiskOrPicksTheUsableOneWithTheMostFreeSpace) {
    struct Case {
        std::string name;
        std::optional<std::string> stored;
        std::vector<Relocation::Disk> disks;
        std::string expected;
    };
    constexpr std::int64_t GB = 1'000'000'000;
    // In the replaced case A has the most free space but a problem, so the choice falls between B
    // with 2 GB and C with 3 GB. In the case before it, A stays with 1 GB against 9 GB: free space
    // counts only when no usable disk is stored.
    for (const Case& c : std::vector<Case>{
             {"equal free space: the first", std::nullopt, {disk("A", 5 * GB), disk("B", 5 * GB)}, "/media/A"},
             {"strictly more wins", std::nullopt, {disk("A", 5 * GB), disk("B", 6 * GB)}, "/media/B"},
             {"a stored usable disk stays", "/media/A", {disk("A", 1 * GB), disk("B", 9 * GB)}, "/media/A"},
             {"a stored disk with a problem is replaced",
              "/media/A",
              {disk("A", 9 * GB, "read-only"), disk("B", 2 * GB), disk("C", 3 * GB)},
              "/media/C"},
             {"no usable disk", "/media/A", {disk("A", 9 * GB, "a disk image")}, ""},
             {"no disk at all", std::nullopt, {}, ""},
         }) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        // Removed first, so that a case without a stored disk does not start with the choice an
        // earlier case wrote.
        UserDefaults::open("com.plorva.TavrinVantor")->remove("moveDisk");
        if (c.stored) storeDisk(*c.stored);
        scene.setDisks(c.disks);
        MoveModel model(scene.options());
        model.refresh();
        // Read before settled(): the disk is chosen within refresh itself and does not wait for
        // the sizes.
        EXPECT_EQ(model.diskPath(), c.expected);
        // refresh also writes its choice back, so a replaced disk is replaced in the settings too:
        // stored /media/A becomes /media/C.
        EXPECT_EQ(storedDisk(), c.expected);
        EXPECT_EQ(model.chosenDisk().has_value(), !c.expected.empty());
        ASSERT_TRUE(settled(model));
    }
}

TEST(MoveModel, APendingProposalTicksOnlyItsMovableItems) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    scene.setCandidates({candidate("npm-cache", scene.home + "/.npm", 300'000'000, true),
                         candidate("pip-cache", scene.home + "/.cache/pip", 700'000'000, true, "in use by pip; quit it first"),
                         candidate("gradle-cache", scene.home + "/.gradle/caches", std::nullopt)});
    MoveModel model(scene.options());
    // Of the three ids only npm-cache can be ticked: pip-cache is blocked by its reason, and ghost
    // matches no candidate.
    Relocation::Suggestion proposal = Relocation::Suggestion::make({"pip-cache", "npm-cache", "ghost"}, "space");
    model.setSuggestion(proposal);
    // Ticked by hand before the refresh, yet missing from the result: a pending proposal replaces
    // the ticks instead of adding to them.
    model.setSelected("gradle-cache", true);
    model.refresh();
    // Holds only until the background work is done, so it must be checked before settled().
    EXPECT_TRUE(model.measuring());
    EXPECT_FALSE(MoveViewTexts::moveButtonEnabled(model)) << "not while measuring";
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.selected(), std::set<std::string>{"npm-cache"});
    EXPECT_EQ(model.selectedBytes(), 300'000'000);
    EXPECT_TRUE(MoveViewTexts::moveButtonEnabled(model));

    // Without a pending proposal the owner's ticks stay, as far as they are movable.
    proposal.status = "answered";
    model.setSuggestion(proposal);
    model.setSelected("gradle-cache", true);
    // A tick on a blocked item does not survive the refresh, while npm-cache is still ticked from
    // the first round.
    model.setSelected("pip-cache", true);
    model.refresh();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.selected(), (std::set<std::string>{"gradle-cache", "npm-cache"}));
    EXPECT_EQ(model.selectedBytes(), 300'000'000) << "an item without a size adds nothing";
}

TEST(MoveModel, APickedFolderIsSizedInTheBackgroundAndOfferedOnce) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    // The 64 is in KiB, which the size check further down relies on.
    const std::string videos = scene.folder("Видео/old", 64);
    scene.folder(".config/app");
    MoveModel model(scene.options());
    model.refresh();
    ASSERT_TRUE(settled(model));

    // App data is refused with the reason, and nothing is added.
    scene.choices->push_back(scene.home + "/.config/app");
    // The model takes its answer from scene.choices instead of opening a dialog, so the path has
    // to be pushed before the call.
    model.chooseFolder();
    EXPECT_EQ(model.message(),
              (MoveModel::Message{"Эту папку переносить нельзя: это данные программ, они нужны на Mac", false}));
    EXPECT_TRUE(model.custom().empty());

    // The chooser returns at once; the size follows, and meanwhile the chooser and the
    // move button are off.
    scene.choices->push_back(videos);
    model.chooseFolder();
    // While the size is being measured the folder is known by its last path component only; it
    // joins custom() once the measuring ends.
    EXPECT_EQ(model.sizing(), "old");
    EXPECT_TRUE(model.custom().empty());
    EXPECT_FALSE(MoveViewTexts::moveButtonEnabled(model));
    ASSERT_TRUE(settled(model));
    EXPECT_FALSE(model.sizing());
    ASSERT_EQ(model.custom().size(), 1u);
    const Relocation::Candidate& picked = model.custom().front();
    // The id is built from the path, so picking the same folder again leads to the same id and not
    // to a second entry.
    EXPECT_EQ(picked.id, "folder:" + videos);
    EXPECT_EQ(picked.title, "old");
    EXPECT_EQ(picked.path, videos);
    // A lower bound, because the measured size may be larger than the content written.
    EXPECT_GE(picked.bytes.value_or(0), 64 * 1024);
    EXPECT_FALSE(picked.regrows);
    EXPECT_FALSE(picked.blocked);
    EXPECT_EQ(ids(model.items()), std::vector<std::string>{"folder:" + videos});
    EXPECT_EQ(model.selected(), std::set<std::string>{"folder:" + videos});

    // Picked again, unticked in between: ticked again, listed once.
    model.setSelected("folder:" + videos, false);
    scene.choices->push_back(videos);
    model.chooseFolder();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.custom().size(), 1u);
    EXPECT_EQ(ids(model.items()), std::vector<std::string>{"folder:" + videos});
    EXPECT_EQ(model.selected(), std::set<std::string>{"folder:" + videos});

    // Once the catalogue lists the same folder, it shows once, as the candidate.
    scene.setCandidates({candidate("huggingface-models", videos, 5'000'000'000)});
    model.refresh();
    ASSERT_TRUE(settled(model));
    // The ids differ, so the two are matched by path. The candidate is the one shown, and the
    // picked entry is only hidden from items().
    EXPECT_EQ(ids(model.items()), std::vector<std::string>{"huggingface-models"});
    EXPECT_EQ(model.custom().size(), 1u) << "custom keeps every entry";
}

// The folder dialog's texts while it is up: its buttons, its labels, the one kind it offers
// (right-to-left marks left out), and its direction.
struct DialogTexts {
    QStringList buttons, labels, kinds;
    // The lists start empty, so a dialog that was never read fails the comparison of the buttons.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Takes a copy because remove() edits the string in place. U+200F is invisible, and a text
// carrying it would differ from the same text typed plainly.
QString unmarked(QString text) { return text.remove(QChar(0x200F)); }

// Once the model puts its dialog up, reads it and cancels it; `poll` looks for it.
void readAndCancelTheDialog(QTimer& poll, DialogTexts& read) {
    // The handler keeps references to both arguments, so they have to outlive the timer's last
    // tick.
    QObject::connect(&poll, &QTimer::timeout, [&poll, &read] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Not up yet, or not shown yet: the next tick looks again.
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before reading, so the texts are collected once.
        poll.stop();
        // findChildren also returns hidden widgets, hence the check for visibility on buttons and
        // labels.
        for (const QPushButton* b : dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            if (b->isVisible()) read.buttons << unmarked(b->text());
        for (const QLabel* l : dialog->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) read.labels << unmarked(l->text());
        // The object name the toolkit gives its own file type box; a dialog without such a box
        // leaves `kinds` empty.
        if (const auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < kinds->count(); ++i) read.kinds << unmarked(kinds->itemText(i));
        read.direction = dialog->layoutDirection();
        // Ends the modal dialog, which lets the chooseFolder call that is waiting on it return.
        dialog->reject();
    });
    poll.start(20);
}

// "Другая папка…" opens the toolkit's folder dialog in the move window's language, its
// buttons and labels included, right to left in Hebrew; cancelling it adds nothing.
TEST(MoveModel, TheFolderDialogSpeaksTheWindowsLanguage) {
    const struct {
        AppLanguage language;
        QStringList buttons, labels;
        QString kind;
        Qt::LayoutDirection direction;
    } cases[] = {
        {AppLanguage::ru, {"Выбрать", "Отмена"}, {"Папка:", "Имя:", "Тип:"}, "Папки", Qt::LeftToRight},
        {AppLanguage::en, {"Choose", "Cancel"}, {"Look in:", "Name:", "Type:"}, "Folders", Qt::LeftToRight},
        {AppLanguage::he, {"בחירה", "ביטול"}, {"תיקייה:", "שם:", "סוג:"}, "תיקיות", Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Language::rawValue(c.language));
        MoveScene scene;
        MoveModel::Options options = scene.options(c.language);
        options.chooser = {};  // the application's own dialog
        MoveModel model(std::move(options));
        // Declared before the timer, so the timer is destroyed first and its handler can't write
        // to texts that are gone.
        DialogTexts read;
        QTimer poll;
        // Must come before chooseFolder, which does not return while the dialog is up; from then
        // on only the timer can act.
        readAndCancelTheDialog(poll, read);
        model.chooseFolder();
        // Joined into one string so that a failure prints readable text. Buttons and kinds must
        // match in full and in order, whereas the labels only have to be among those read.
        const auto joined = [](const QStringList& texts) { return texts.join(QStringLiteral(" | ")).toStdString(); };
        EXPECT_EQ(joined(read.buttons), joined(c.buttons));
        for (const QString& label : c.labels)
            EXPECT_TRUE(read.labels.contains(label)) << label.toStdString() << " among " << joined(read.labels);
        EXPECT_EQ(joined(read.kinds), c.kind.toStdString());
        EXPECT_EQ(read.direction, c.direction);
        EXPECT_TRUE(model.custom().empty());
        ASSERT_TRUE(settled(model));
    }
}

TEST(MoveModel, OnlyTheLatestRefreshIsApplied) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    scene.setCandidates({candidate("npm-cache", scene.home + "/.npm", 300'000'000)});
    MoveModel model(scene.options());
    int finished = 0;
    // Counts notifications. It is set before the first refresh so that none is missed.
    model.setOnChange([&] { ++finished; });
    model.refresh();
    scene.setCandidates({candidate("pip-cache", scene.home + "/.pip", 400'000'000)});
    // Starts while the first refresh is unsettled. The first result, with npm-cache, has to be
    // dropped without a notification, so the count ends at 1 and only pip-cache is listed.
    model.refresh();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(ids(model.items()), std::vector<std::string>{"pip-cache"});
    EXPECT_EQ(finished, 1);
}

TEST(MoveModel, DecliningAnswersAPendingProposalWithoutMovingAnything) {
    MoveScene scene;
    Relocation::Suggestion proposal = Relocation::Suggestion::make({"npm-cache"}, "space");
    // Filed as well as handed to the model, because decline() has to update the filed copy and not
    // just the model's own.
    Relocation::suggest(proposal);
    MoveModel model(scene.options());
    model.setSuggestion(proposal);
    model.decline();
    EXPECT_FALSE(model.suggestion());
    EXPECT_TRUE(Relocation::pendingSuggestions().empty());
    // Declining takes the proposal off the pending list but does not delete it: it can still be
    // found by its id, with nothing moved.
    const std::optional<Relocation::Suggestion> filed = Relocation::suggestion(proposal.id);
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->status, "answered");
    EXPECT_TRUE(filed->moved.empty());
    EXPECT_EQ(filed->answeredAt, now);

    // An answered proposal is not answered again.
    Relocation::Suggestion answered = *filed;
    model.setSuggestion(answered);
    model.decline();
    // The first decline cleared the model's proposal. This one leaves it as it was, answer time
    // included.
    EXPECT_EQ(model.suggestion(), answered);
}

}  // namespace
}  // namespace moveModelTest
