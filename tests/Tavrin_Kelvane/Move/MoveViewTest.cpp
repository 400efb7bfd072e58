// The move window's view over models of the test's own: the disk element with and
// without usable disks, the item rows, the moved rows and where their folders are, what
// is off while a move runs, and renders in three languages:
// build/tests/renders/move-<light|dark>[-<en|ru|he>].png.

#include "Tavrin_Kelvane/WidgetInput.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "MoveScene.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/Move/MoveView.hpp"
#include "Tavrin_Kelvane/Move/MoveViewTexts.hpp"
#include "Tavrin_Kelvane/Move/MoveWording.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace moveViewTest {
namespace {

using namespace moveScene;

// Compares whole texts, so a line with anything added to it does not count as shown.
bool shows(const MoveView& view, const std::string& text) {
    const std::vector<std::string> texts = view.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The destination decides how the row looks: an existing path reads as a connected disk, a missing
// one as an absent disk. With fallback set, a temporary folder stands in on this machine. The size
// is 2 GiB.
Relocation::Record record(const std::string& id, const std::string& title, const std::string& destination,
                          bool fallback = false) {
    return Relocation::Record{id, title, "/home/u/" + title, destination, "Backup", 2'147'483'648, now, false, fallback};
}

// The same model and view go through two states, disks that all have problems and then no disks at
// all, so the second half also proves that a refresh drops the old rows.
TEST(MoveView, WithoutAUsableDiskOnlyTheProblemsAndTheMovedFoldersShow) {
    MoveScene scene;
    Relocation::saveRecords({record("npm-cache", ".npm", scene.box.path().string())});
    // The problems are given in the core's English wording; the view has to reword them in Russian
    // and put the disk's name in front.
    scene.setDisks({disk("Stick", 9'000'000'000, "exfat: permissions and links are lost there; format the disk as ext4"),
                    disk("Old", 9'000'000'000, "read-only")});
    scene.setCandidates({candidate("pip-cache", scene.home + "/.pip", 400'000'000)});
    MoveModel model(scene.options());
    model.refresh();
    ASSERT_TRUE(settled(model));
    MoveView view(model, {});
    view.rebuildNow();
    EXPECT_TRUE(shows(view, "Подключите внешний диск в формате ext4"));
    EXPECT_TRUE(shows(view, "Stick: этот формат теряет права и ссылки, нужен ext4"));
    EXPECT_TRUE(shows(view, "Old: диск только для чтения"));
    EXPECT_FALSE(view.checkBox("pip-cache")) << "no offer without a disk";
    // The button is not built at all, unlike the move button, which is there but disabled.
    EXPECT_FALSE(view.otherFolderButton());
    EXPECT_TRUE(shows(view, "Уже перенесено"));
    EXPECT_TRUE(shows(view, "Кэш npm"));
    ASSERT_TRUE(view.restoreButton("npm-cache"));
    EXPECT_TRUE(view.restoreButton("npm-cache")->isEnabled());
    EXPECT_FALSE(view.moveButton()->isEnabled());

    // No disk at all: the single line, and no moved folders either.
    Relocation::saveRecords({});
    scene.setDisks({});
    // Picks up both the emptied records and the emptied disk list; the view is rebuilt only after
    // the model has settled.
    model.refresh();
    ASSERT_TRUE(settled(model));
    view.rebuildNow();
    // Comparing the full list catches any leftover line, and fixes the order too.
    EXPECT_EQ(view.texts(), (std::vector<std::string>{"Подключите внешний диск в формате ext4", "Готово", "Перенести выбранное"}));
}

// The picker exists only when there is a choice to make: one usable disk is a plain name, two make
// a combo box.
TEST(MoveView, OneUsableDiskIsNamedTwoArePickedAndOnlyAnUnencryptedOneIsWarnedAbout) {
    MoveScene scene;
    const std::string warning = "Диск не зашифрован: перенесённое можно прочитать на любом компьютере.";
    // Bad has eleven times the free space of Safe, but its problem keeps it out of both the choice
    // and the count of usable disks.
    scene.setDisks({disk("Safe", 9'000'000'000, std::nullopt, true), disk("Bad", 99'000'000'000, "a disk image")});
    MoveModel model(scene.options());
    model.refresh();
    ASSERT_TRUE(settled(model));
    MoveView view(model, {});
    view.rebuildNow();
    EXPECT_FALSE(view.diskPicker());
    EXPECT_TRUE(shows(view, "Safe"));
    EXPECT_FALSE(shows(view, warning));
    // The scene was given no candidates, so the view says that nothing large was found.
    EXPECT_TRUE(shows(view, "Больших папок для переноса не нашлось."));

    // Open is left unencrypted by the default argument, and its size is exactly 8 times 1024
    // cubed, which the view shows as 8.0.
    scene.setDisks({disk("Safe", 9'000'000'000, std::nullopt, true), disk("Open", 8'589'934'592)});
    model.refresh();
    ASSERT_TRUE(settled(model));
    view.rebuildNow();
    ASSERT_TRUE(view.diskPicker());
    EXPECT_EQ(view.diskPicker()->count(), 2);
    // Safe had been in use before the refresh and also has more room, 9'000'000'000 bytes against
    // 8'589'934'592.
    EXPECT_EQ(view.diskPicker()->currentText(), "Safe");
    // Picking the other disk stores it at once and shows its warning.
    Q_EMIT view.diskPicker()->activated(1);
    // Checked before the rebuild, so the pick reached the model straight from the signal. Index 1
    // is Open, the second of the two.
    EXPECT_EQ(model.diskPath(), "/media/Open");
    view.rebuildNow();
    EXPECT_TRUE(shows(view, warning));
    EXPECT_TRUE(shows(view, "свободно 8.0 ГБ"));
}

// Goes through one window's life: rows at rest, ticking, a running move, and the outcome after it
// fails.
TEST(MoveView, ItemRowsSayWhatMovingMeansAndWhatIsOffWhileAMoveRuns) {
    MoveScene scene;
    // One record for each state of a moved folder: npm's destination exists, pip's is missing but
    // has the fallback folder, and big's is missing with nothing in its place.
    Relocation::saveRecords({record("npm-cache", ".npm", scene.box.path().string()),
                             record("pip-cache", "pip", "/nowhere/pip", true),
                             record("folder:/home/u/big", "big", "/nowhere/big")});
    scene.setDisks({disk("A", 50'000'000'000)});
    // A cache that fills again by itself, an item of unknown size that does not, and one blocked
    // by a running program. Each brings out a different row text.
    scene.setCandidates({candidate("gradle-cache", scene.home + "/.gradle/caches", 3'435'973'837, true),
                         candidate("ollama-models", scene.home + "/.ollama/models", std::nullopt),
                         candidate("yarn-cache", scene.home + "/.yarn", 900'000'000, true, "in use by node; quit it first")});
    // The two items ticked later exist as real folders, so their move can fail because of the disk
    // and not because of a missing source. The blocked one is never ticked and needs no folder.
    scene.folder(".gradle/caches");
    scene.folder(".ollama/models");
    MoveModel model(scene.options());
    model.refresh();
    ASSERT_TRUE(settled(model));
    MoveView view(model, {});
    view.rebuildNow();
    EXPECT_TRUE(shows(view, "Без диска Mac начнёт этот кэш заново"));
    EXPECT_TRUE(shows(view, "Без диска будет недоступно"));
    // Stands in for the size of the Ollama models, which were given without one.
    EXPECT_TRUE(shows(view, "?"));
    EXPECT_TRUE(shows(view, "её сейчас использует node: закройте и повторите"));
    ASSERT_TRUE(view.checkBox("yarn-cache"));
    EXPECT_FALSE(view.checkBox("yarn-cache")->isEnabled()) << "a blocked item cannot be ticked";
    EXPECT_TRUE(shows(view, "на диске «Backup»"));
    EXPECT_TRUE(shows(view, "диск не подключён: пока временная папка на Mac"));
    EXPECT_TRUE(shows(view, "диск «Backup» не подключён: недоступно"));
    EXPECT_TRUE(view.restoreButton("npm-cache")->isEnabled());
    // With the disk away and no fallback there is nothing to bring back from, so the button is
    // off, while npm's stays on.
    EXPECT_FALSE(view.restoreButton("folder:/home/u/big")->isEnabled());

    // Only the item without a size ticked: no size in the title.
    view.checkBox("ollama-models")->setChecked(true);
    EXPECT_EQ(model.selected(), std::set<std::string>{"ollama-models"});
    // The button's title and state are read only after a rebuild, and widgets are looked up afresh
    // each time instead of being kept across rebuilds.
    view.rebuildNow();
    EXPECT_EQ(view.moveButton()->text(), "Перенести выбранное");
    EXPECT_TRUE(view.moveButton()->isEnabled());
    view.checkBox("gradle-cache")->setChecked(true);
    view.rebuildNow();
    // 3'435'973'837 bytes divided by 1024 cubed is 3.2. The ticked item of unknown size adds
    // nothing to the sum.
    EXPECT_EQ(view.moveButton()->text(), "Перенести 3.2 ГБ");

    // A move to a disk that is not mounted fails at once, but while it runs everything is off.
    model.moveSelected();
    // Rebuilt without running the event loop first, so the view is seen while the model still
    // counts the move as running.
    view.rebuildNow();
    EXPECT_TRUE(shows(view, "Переношу: Кэши Gradle"));
    EXPECT_FALSE(view.moveButton()->isEnabled());
    EXPECT_FALSE(view.otherFolderButton()->isEnabled());
    EXPECT_FALSE(view.checkBox("gradle-cache")->isEnabled());
    EXPECT_FALSE(view.restoreButton("npm-cache")->isEnabled());
    ASSERT_TRUE(settled(model));
    // Each failed item gets a line of its own, and the second is still tried after the first
    // fails. The false flag marks the message as a failure.
    EXPECT_EQ(model.message(), (MoveModel::Message{"Кэши Gradle: сначала подключите диск\n"
                                                   "Модели ИИ (Ollama): сначала подключите диск",
                                                   false}));
    // Failed items lose their ticks too, so trying again means ticking them anew.
    EXPECT_TRUE(model.selected().empty());
}

// Moving folders has to be a deliberate click, so the Return key must not trigger the button.
TEST(MoveView, ReturnDoesNotStartAMove) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    scene.setCandidates({candidate("gradle-cache", scene.home + "/.gradle/caches", 3'435'973'837, true)});
    scene.folder(".gradle/caches");
    MoveModel model(scene.options());
    model.refresh();
    ASSERT_TRUE(settled(model));
    MoveView view(model, {});
    view.rebuildNow();
    view.checkBox("gradle-cache")->setChecked(true);
    view.rebuildNow();
    // Fetched after the last rebuild, so this is the button now in the view.
    QPushButton* move = view.moveButton();
    // A disabled button would take no clicks anyway, and the count of zero below would prove
    // nothing.
    ASSERT_TRUE(move->isEnabled());
    EXPECT_EQ(clicksByReturn(&view, move), 0);
    // Qt can make a push button in a dialog answer Return through either property, so both must be
    // off.
    EXPECT_FALSE(move->isDefault());
    EXPECT_FALSE(move->autoDefault());
}

// No refresh is needed here: the banner follows the suggestion held by the model, and its status
// alone decides whether it shows.
TEST(MoveView, AnAnsweredProposalShowsNoBanner) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    MoveModel model(scene.options());
    Relocation::Suggestion proposal = Relocation::Suggestion::make({"npm-cache"}, "Кэши растут быстрее всего");
    model.setSuggestion(proposal);
    MoveView view(model, {});
    view.rebuildNow();
    EXPECT_TRUE(shows(view, "ИИ предлагает перенести на внешний диск"));
    EXPECT_TRUE(shows(view, "Кэши растут быстрее всего"));
    proposal.status = "answered";
    // The changed copy is handed over again, and the view then drops the heading together with the
    // reason.
    model.setSuggestion(proposal);
    view.rebuildNow();
    EXPECT_FALSE(shows(view, "ИИ предлагает перенести на внешний диск"));
    EXPECT_FALSE(shows(view, "Кэши растут быстрее всего"));
}

// The window as an agent's proposal opens it: the proposal, one unencrypted disk, three
// candidates (one blocked, one not measured), two moved folders and a message.
TEST(MoveView, Renders) {
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Without a language the picture is drawn in Russian and its file name has no language suffix.
    struct Look {
        std::optional<AppLanguage> language;
        bool dark;
    };
    std::vector<Look> looks;
    // Gives eight looks: for each palette one without a language, then English, Russian and
    // Hebrew.
    for (const bool dark : {false, true}) {
        looks.push_back({std::nullopt, dark});
        for (AppLanguage language : {AppLanguage::en, AppLanguage::ru, AppLanguage::he}) looks.push_back({language, dark});
    }
    for (const Look& look : looks) {
        MoveScene scene;
        // This folder has to exist for the npm row to read as connected. The other record points
        // to a missing path, so the picture shows both kinds of moved row.
        std::filesystem::create_directories(scene.box / "disk/.npm");
        Relocation::saveRecords({record("npm-cache", ".npm", (scene.box / "disk/.npm").string()),
                                 record("folder:/home/u/Фильмы", "Фильмы", "/nowhere/Фильмы")});
        // Unencrypted by default, which brings the warning into the picture.
        scene.setDisks({disk("Backup", 412'000'000'000)});
        scene.setCandidates({candidate("huggingface-models", scene.home + "/.cache/huggingface", 23'400'000'000),
                             candidate("gradle-cache", scene.home + "/.gradle/caches", 3'435'973'837, true),
                             candidate("yarn-cache", scene.home + "/.yarn", std::nullopt, true, "in use by node; quit it first")});
        const AppLanguage language = look.language.value_or(AppLanguage::ru);
        MoveModel model(scene.options(language));
        model.setSuggestion(Relocation::Suggestion::make({"huggingface-models", "gradle-cache"},
                                                         "Модели занимают 23 ГБ, а на диске осталось 8 ГБ."));
        model.refresh();
        ASSERT_TRUE(settled(model));
        // Set once the refresh has settled, so the model's own work is over by then. The title and
        // the problem go through the window's wording functions, so the message comes out in the
        // look's language.
        model.setMessage(MoveModel::Message{moveTitle("pip-cache", "", language) + ": " +
                                                moveProblemText("Backup has 1.0 GB free, 2.3 GB needed", language),
                                            false});

        QWidget frame;
        frame.setPalette(look.dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        // Set before the view is created; child widgets inherit the direction from the frame.
        if (language == AppLanguage::he) frame.setLayoutDirection(Qt::RightToLeft);
        auto* view = new MoveView(model, {}, &frame);
        view->rebuildNow();
        // Has to come before show(), which then lays the widgets out without putting a window on
        // the screen.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        view->resize(view->sizeHint());
        frame.resize(view->size());
        pumpQueued();
        // A dark English look gives move-dark-en, a light one without a language gives move-light.
        const QString name = QStringLiteral("move-") + (look.dark ? "dark" : "light") +
                             (look.language ? "-" + QString::fromUtf8(Language::rawValue(*look.language).data()) : QString());
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, folder + "/" + name + ".png")) << name.toStdString();
        // The view was sized by its own hint, so these hold for each language: the width is
        // exactly 500 however long the texts are, and only the height may grow.
        EXPECT_GE(view->height(), 240);
        EXPECT_EQ(view->width(), 500);
    }
}

}  // namespace
}  // namespace moveViewTest
