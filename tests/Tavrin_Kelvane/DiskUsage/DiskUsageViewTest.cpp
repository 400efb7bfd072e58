// The disk-usage screen drawn from its model: the volume picker, folder rows and their
// buttons, the big files' trash button, and its renders.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "DiskUsageScene.hpp"
#include "Tavrin_Kelvane/MirroredLayout.hpp"

#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageWidgets.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace DiskUsageViewTestFile {

using namespace DiskUsageScene;

// Both the sample tree's paths and the home argument of DiskUsage::kind come from this one value,
// so the files are classed relative to the same folder they are drawn under.
const std::string home = "/home/owner";

// Matches the exact text and skips buttons hidden inside the view. A null result is a valid
// answer: the picker test uses it to prove that a button is absent.
QPushButton* button(const QWidget& view, const QString& text) {
    for (QPushButton* b : view.findChildren<QPushButton*>()) {
        if (b->text() == text && b->isVisibleTo(&view)) return b;
    }
    return nullptr;
}

// A double click sent to the widget itself, leaving no pointer state behind for later tests.
void doubleClick(QWidget* widget) {
    const QPointF local(widget->rect().center());
    QMouseEvent event(QEvent::MouseButtonDblClick, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can read the model's folder on the next line
    // without pumping events.
    QCoreApplication::sendEvent(widget, &event);
}

// Rows are found by object name, which is the path of the folder or file they stand for. Of
// several widgets with that name the first visible one is returned.
QWidget* row(const QWidget& view, const std::string& path) {
    for (QWidget* w : view.findChildren<QWidget*>(QString::fromStdString(path))) {
        if (w->isVisibleTo(&view)) return w;
    }
    return nullptr;
}

// Matched by tooltip, as these buttons are told apart by tip and not by text. Visibility and
// enabled state are not looked at, so a disabled button is found too and the caller checks it.
QToolButton* toolButton(const QWidget& row, const QString& tip) {
    for (QToolButton* b : row.findChildren<QToolButton*>()) {
        if (b->toolTip() == tip) return b;
    }
    return nullptr;
}

// The label's whole text must match, so any extra word, such as a date, makes this false.
bool shows(const QWidget& view, const QString& text) {
    for (const QLabel* l : view.findChildren<QLabel*>()) {
        if (l->text() == text && l->isVisibleTo(&view)) return true;
    }
    return false;
}

// The name is what follows the last slash: "/home/owner/.npm" gives ".npm". The kind comes from
// the real classification and is not made up here, so the advice is drawn as the program would
// class that path.
DiskUsage::Advice advice(const std::string& path, std::int64_t bytes) {
    DiskUsage::Advice a;
    a.path = path;
    a.name = path.substr(path.find_last_of('/') + 1);
    a.bytes = bytes;
    a.kind = DiskUsage::kind(path, home);
    return a;
}

// A startup disk as an owner's machine might show it.
DiskUsage::Report sampleReport(Date date) {
    // The root below holds 380 billion bytes, which is 500 billion less 120 billion. Keep the
    // three numbers in step when changing one.
    DiskUsage::Volume v = volume("/", "Linux", 500'000'000'000, 120'000'000'000);
    v.purgeableBytes = 0;
    // The listed children add up to 167.4 of the home folder's 210 billion bytes, so its rows do
    // not account for all of it. Documents and Trash have zero bytes and no children, each with a
    // different lock, which gives the folder test one row of each kind.
    DiskUsage::Node homeNode = node(home, 210'000'000'000,
                                    {node(home + "/Videos", 90'000'000'000), node(home + "/.cache", 40'000'000'000,
                                                                                   {node(home + "/.cache/pip", 3'000'000'000)}),
                                     node(home + "/src", 35'000'000'000), node(home + "/.npm", 2'400'000'000),
                                     node(home + "/Documents", 0, {}, DiskUsage::Lock::privacy),
                                     node(home + "/.local/share/Trash", 0, {}, DiskUsage::Lock::noAccess)});
    DiskUsage::Report r = report(v,
                                 node("/", 380'000'000'000,
                                      {homeNode, node(std::string(DiskUsage::systemEntryPath), 120'000'000'000), node("/opt", 30'000'000'000)}),
                                 date);
    // The fraction matters: the status line test expects 42.4 to be shown as 42 seconds.
    r.seconds = 42.4;
    r.advice = {advice(home + "/.cache/pip", 3'000'000'000), advice(home + "/.npm", 2'400'000'000),
                advice(home + "/Videos", 90'000'000'000), advice(home + "/src/site/node_modules", 1'200'000'000),
                advice(home + "/.local/share/flatpak", 12'000'000'000)};
    r.recent = {{home + "/Downloads", "Downloads", 4'000'000'000}};
    // One file that may go to the trash and one that DiskUsage::kind says to keep; the trash
    // button test needs both.
    r.bigFiles = {{home + "/Videos/trip.mkv", 8'000'000'000, std::nullopt}, {home + "/.var/app/com.example.Game/data.pak", 4'000'000'000, std::nullopt}};
    return r;
}

TEST(DiskUsageView, OneVolumeHasNoPickerAndTwoSwitchToAYoungReportAtOnce) {
    const DiskUsage::Volume a = volume("/", "Linux");
    const DiskUsage::Volume b = volume("/media/owner/Archive", "Archive");
    Scene scene({a});
    scene.model->select(std::nullopt);
    scene.held.runAll();
    DiskUsageView view(*scene.model, {});
    view.show();
    // With a single volume not even that volume has a button.
    EXPECT_EQ(button(view, "Archive"), nullptr);
    EXPECT_EQ(button(view, "Linux"), nullptr);

    // Archive is selected and the held work run first, so that its report already exists when its
    // button is clicked further down.
    scene.volumes = {a, b};
    scene.model->select(std::string("/media/owner/Archive"));
    scene.held.runAll();
    scene.model->open("/");
    pumpQueued();
    ASSERT_NE(button(view, "Archive"), nullptr);
    // Taken right before the click: an unchanged count afterwards means that the report shown
    // comes from an earlier scan.
    const int before = scene.scans;
    button(view, "Archive")->click();
    EXPECT_EQ(scene.scans, before);
    EXPECT_FALSE(scene.model->scanning());
    // No held work is run between the click and this check, so the report has to be in place as
    // soon as click returns.
    EXPECT_EQ(scene.model->report()->volume.path, b.path);
}

TEST(DiskUsageView, FolderRowsOfferWhatEachFolderAllows) {
    Scene scene({volume("/", "Linux")});
    DiskUsage::Report r = sampleReport(scene.now);
    // The sample's locked folders have no children, so one that has a child is added. Only then
    // does the refused double click prove that the lock, and not an empty folder, is the reason.
    r.root.children.push_back(node("/locked", 0, {node("/locked/x", 5'000'000)}, DiskUsage::Lock::privacy));
    scene.model->preview(r, scene.volumes, DiskUsageModel::Tab::folders);
    DiskUsageView view(*scene.model, {});
    view.resize(700, 700);
    view.show();
    const QString reveal = QStringLiteral("Показать в файловом менеджере");

    // The system's share cannot be shown in the file manager.
    ASSERT_NE(row(view, std::string(DiskUsage::systemEntryPath)), nullptr);
    // The button is still there but disabled, so the lookup must succeed before its state is read.
    EXPECT_FALSE(toolButton(*row(view, std::string(DiskUsage::systemEntryPath)), reveal)->isEnabled());
    // A locked folder with children shows its lock and the magnifying glass, and a double
    // click does not open it.
    QWidget* locked = row(view, "/locked");
    ASSERT_NE(locked, nullptr);
    EXPECT_NE(toolButton(*locked, reveal), nullptr);
    EXPECT_NE(button(*locked, "Посчитать"), nullptr);
    doubleClick(locked);
    // No folder set means that the view is still at the top level.
    EXPECT_EQ(scene.model->folder(), std::nullopt);
    // A folder with children opens on a double click; the back button climbs one level.
    doubleClick(row(view, home));
    EXPECT_EQ(scene.model->folder(), home);
    // The model has changed already; the queued work has to run before the labels and rows of the
    // newly opened folder are looked up.
    pumpQueued();
    EXPECT_TRUE(shows(view, "Ваша папка"));
    // The text means "no access" and belongs to the Trash row, locked with noAccess.
    EXPECT_TRUE(shows(view, "нет доступа"));
    doubleClick(row(view, home + "/.cache"));
    EXPECT_EQ(scene.model->folder(), home + "/.cache");
    pumpQueued();
    QToolButton* back = nullptr;
    // The back button is recognised by its accessible name, which is the icon's name, and it must
    // be visible.
    for (QToolButton* b : view.findChildren<QToolButton*>()) {
        if (b->accessibleName() == "chevron.backward" && b->isVisibleTo(&view)) back = b;
    }
    ASSERT_NE(back, nullptr);
    back->click();
    // Going from .cache back to the home folder, and not to the top, shows that one click climbs a
    // single level.
    EXPECT_EQ(scene.model->folder(), home);
    // Counting asks the model, which shows the folder as being counted.
    ASSERT_NE(row(view, home + "/Documents"), nullptr);
    button(*row(view, home + "/Documents"), "Посчитать")->click();
    // Checked straight after the click, with no held work run, so the path has to be entered when
    // counting is requested and not when it ends.
    EXPECT_TRUE(scene.model->counting().contains(home + "/Documents"));
}

TEST(DiskUsageView, TheTrashButtonIsOffForFilesToKeepAndShowingRevealsThePath) {
    Scene scene({volume("/", "Linux")});
    DiskUsage::Report r = sampleReport(scene.now);
    scene.model->preview(r, scene.volumes, DiskUsageModel::Tab::files);
    DiskUsageView view(*scene.model, {});
    view.show();
    // Guards the premise: if this path were classed differently, the disabled button expected next
    // would no longer follow from the rule under test.
    ASSERT_EQ(DiskUsage::kind(home + "/.var/app/com.example.Game/data.pak", home).safety, DiskUsage::Safety::keep);
    EXPECT_FALSE(toolButton(*row(view, home + "/.var/app/com.example.Game/data.pak"), QStringLiteral("В Корзину"))->isEnabled());
    EXPECT_TRUE(toolButton(*row(view, home + "/Videos/trip.mkv"), QStringLiteral("В Корзину"))->isEnabled());
    toolButton(*row(view, home + "/Videos/trip.mkv"), QStringLiteral("Показать в файловом менеджере"))->click();
    // Exactly one entry with the full file path: the file itself is revealed, not its folder, and
    // only once.
    EXPECT_EQ(scene.revealed, std::vector<std::string>{home + "/Videos/trip.mkv"});
}

// The status line gives the report's time of day in the locale's short style, without
// seconds and without the date.
TEST(DiskUsageView, TheStatusLineTellsTheReportsTimeShortInEachLocale) {
    // Built in local time, so the expected hour holds in whatever zone the machine uses. The seven
    // seconds would show up if a format with seconds were used.
    const Date taken = Clock::fromSecondsSince1970(
        static_cast<double>(QDateTime(QDate(2026, 12, 18), QTime(8, 0, 7)).toSecsSinceEpoch()));
    const struct {
        const char* name;
        QLocale locale;
        const char* time;
    } locales[] = {
        {"en_US", TavrinDesignTest::english(), "8:00 AM"},
        {"ru_RU", TavrinDesignTest::russian(), "08:00"},
        {"he_IL", TavrinDesignTest::hebrew(), "8:00"},
        {"C", QLocale::c(), "08:00"},
    };
    for (const auto& l : locales) {
        SCOPED_TRACE(l.name);
        // Set before the view is built and declared ahead of it, so the locale is in force for the
        // view's whole life.
        const TavrinDesignTest::DefaultLocale inLocale(l.locale);
        Scene scene({volume("/", "Linux")});
        // Now is five minutes after the report, so a line that gave the current time would read
        // 8:05 and fail.
        scene.now = taken + std::chrono::minutes(5);
        scene.model->preview(sampleReport(taken), scene.volumes, DiskUsageModel::Tab::advice);
        DiskUsageView view(*scene.model, {});
        view.show();
        EXPECT_TRUE(shows(view, QStringLiteral("Посчитано за 42 с, ") + QString::fromUtf8(l.time)));
    }
}

// As renderView, but the scroll areas settle (their posted layout requests run) first.
void renderSettled(const QString& name, DiskUsageModel& model) {
    constexpr int margin = 16, width = 680, height = 640;
    const QString folder = rendersFolder();
    // A failed assertion leaves only this function; the caller's loop goes on to the next picture.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
        QWidget frame;
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        // The frame owns the view and deletes it at the end of each round, so each palette gets a
        // newly built view.
        auto* view = new DiskUsageView(model, {}, &frame);
        view->setGeometry(margin, margin, width, height);
        frame.resize(width + 2 * margin, height + 2 * margin);
        // The frame is laid out and painted as a shown window without appearing on the screen.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        pumpQueued();
        // The name "disk-advice" gives disk-advice-light.png and then disk-advice-dark.png.
        const QString file = folder + "/" + name + (dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
    }
}

TEST(DiskUsageRenders, AdviceAndFolders) {
    for (const auto& [name, tab] : {std::pair{"disk-advice", DiskUsageModel::Tab::advice},
                                    std::pair{"disk-folders", DiskUsageModel::Tab::folders}}) {
        // Two volumes, so that the volume picker is part of the pictures.
        Scene scene({volume("/", "Linux", 500'000'000'000, 120'000'000'000),
                     volume("/media/owner/Archive", "Archive", 2'000'000'000'000, 1'500'000'000'000)});
        scene.model->preview(sampleReport(scene.now), scene.volumes, tab);
        renderSettled(name, *scene.model);
    }
}

TEST(DiskUsageView, EachTabIsMirroredWholeInRightToLeft) {
    for (const DiskUsageModel::Tab tab : {DiskUsageModel::Tab::advice, DiskUsageModel::Tab::folders, DiskUsageModel::Tab::files}) {
        Scene scene({volume("/", "Linux", 500'000'000'000, 120'000'000'000)});
        scene.model->preview(sampleReport(scene.now), scene.volumes, tab);
        // The frame passed in becomes the view's parent and owns it; the scene is captured by
        // reference and outlives the call.
        expectMirrored(640, [&scene](QWidget& frame) { return new DiskUsageView(*scene.model, {}, &frame); });
    }
}

}  // namespace DiskUsageViewTestFile

namespace DiskUsageNameDirection {

// A name drawn by a middle-cut label at the leading edge of a frame of the direction.
QImage drawnName(const QString& name, Qt::LayoutDirection direction) {
    // As a Hebrew run does it: the whole application is right to left.
    QGuiApplication::setLayoutDirection(direction);
    QWidget frame;
    frame.setLayoutDirection(direction);
    frame.setAutoFillBackground(true);
    frame.setPalette(TavrinDesignTest::lightPalette());
    QLabel* label = DiskUsageWidgets::middleCut(name, TavrinDesign::TextStyle::callout, false, true, &frame);
    // Left to right would put the name at the left edge. Aligning it right places both drawings at
    // the same edge, so the pictures can be compared as they are.
    if (direction == Qt::LeftToRight) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(0, 0, 200, 24);
    frame.resize(200, 24);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    QImage drawn = frame.grab().toImage();
    // The direction belongs to the whole application, so it is put back after the grab, or later
    // tests would run right to left.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    return drawn;
}

TEST(DiskUsageView, ANameReadsInItsOwnDirectionInARightToLeftWindow) {
    // ".npm" at the right edge reads ".npm" in right to left too, not "npm.": the same picture as
    // left to right's set at the right edge. A Hebrew name reads as it does anywhere.
    for (const QString& name : {QStringLiteral(".npm"), QStringLiteral("~/.cache/go-build"), QStringLiteral("תיקייה (2)")}) {
        // Compares the pixels. The names begin or end with punctuation, which is what moves to the
        // other side when text takes the window's direction.
        EXPECT_EQ(drawnName(name, Qt::RightToLeft), drawnName(name, Qt::LeftToRight)) << name.toStdString();
    }
}

}  // namespace DiskUsageNameDirection
