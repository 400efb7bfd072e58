// The uninstaller window rendered offscreen into build/tests/renders/: an agent's
// proposal with the app selected and three leftovers (one found by name, one of unknown
// size), in English, Russian and Hebrew; and the panel of files a removal left behind.
// Each on a light and a dark window.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "EventLoop.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallAppList.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace uninstallRenderTest {
namespace {

using Uninstall::App;
using Kind = Uninstall::Failure::Kind;

// Read once at start-up, so the ages handed to app() are subtracted from one instant whichever
// language or window is being drawn.
const Date now = Clock::now();

// An empty `bytes` or `version` stands for an unknown one, and a negative `daysAgo` leaves
// lastUsed unset. With 1.2 the app was last used 1.2 × 86400 = 103,680 seconds before `now`.
App app(std::string name, std::optional<std::int64_t> bytes, std::optional<std::string> version, double daysAgo,
        bool running = false) {
    App a;
    // The path is built before the next line moves `name` away; swapped, it would be made from a
    // moved-from string.
    a.path = "/opt/" + name;
    a.name = std::move(name);
    a.bytes = bytes;
    a.version = std::move(version);
    if (daysAgo >= 0) a.lastUsed = now - std::chrono::seconds(static_cast<std::int64_t>(daysAgo * 86400));
    a.running = running;
    return a;
}

// The tests pick from this list by position, so keep the order: [1] is running and is the one
// proposed for removal, [4] has a version but no last use, [5] has no size, version or last use.
std::vector<App> apps() {
    return {app("Blender", 1'480'000'000, "4.2", 40),     app("Zoom", 620'000'000, "6.1.1", 1.2, true),
            app("Obsidian", 410'000'000, "1.6.7", 0.1),   app("Telegram Desktop", 190'000'000, std::nullopt, 3),
            app("Krita", 160'000'000, "5.2", -1),          app("Gnome Sudoku", std::nullopt, std::nullopt, -1)};
}

// The language goes to the model and the locale becomes Qt's default while the picture is drawn;
// `name` ends up in the file name.
struct RenderLanguage {
    const char* name;
    AppLanguage language;
    QLocale locale;
};

// `file` must hold one %1, which becomes "light" or "dark". `fill` runs once per window colour on
// a new model, so it must not use up what it captured. The ASSERT below returns from this helper
// alone, not from the calling test.
void render(const QString& file, AppLanguage language, const std::function<void(UninstallModel&)>& fill) {
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
        UninstallModel::Options options;
        options.language = language;
        options.background = [](std::function<void()>) {};  // nothing loads
        // Declared ahead of the frame, so the frame and the view it owns are destroyed while the
        // model still exists.
        UninstallModel model(options);
        fill(model);
        QWidget frame;
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        auto* view = new UninstallView(model, [] {}, {}, &frame);
        // Set before show(): the widgets are then laid out as shown ones, yet no window appears on
        // the screen.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        view->adjustSize();
        // The width is fixed and the height follows the content. The frame then takes the same
        // size, leaving no margin in the picture.
        view->resize(560, view->sizeHint().height());
        frame.resize(view->size());
        pumpQueued();  // the list lays its row widgets out, and again at the width it was given
        // A running app's quit controls lie within the list's visible width.
        if (auto* list = frame.findChild<QListWidget*>()) {
            // Direct children only, because a nested widget's x() is measured from its own row and
            // could not be compared with the viewport's width.
            for (QWidget* row : list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                EXPECT_GE(row->x(), 0);
                EXPECT_LE(row->x() + row->width(), list->viewport()->width());
            }
        }
        const QString name = folder + "/" + file.arg(dark ? "dark" : "light");
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, name)) << name.toStdString();
    }
}

TEST(UninstallRender, AProposedAppWithThreeLeftovers) {
    const RenderLanguage languages[] = {{"en", AppLanguage::en, TavrinDesignTest::english()},
                                        {"ru", AppLanguage::ru, TavrinDesignTest::russian()},
                                        {"he", AppLanguage::he, TavrinDesignTest::hebrew()}};
    const std::vector<App> list = apps();
    // The reason is the agent's own text, so it stays Russian in the English and Hebrew pictures
    // too.
    UninstallSuggestion suggestion = UninstallSuggestion::make("Zoom не открывали с весны, а он занимает 620 МБ.", list[1]);
    // The last entry carries two cases at once: no known size, and the flag the other two leave
    // false.
    const std::vector<Uninstall::Leftover> leftovers{
        {"/home/anna/.cache/us.zoom.Zoom", ".cache", 214'000'000, false},
        {"/home/anna/.config/zoomus.conf", ".config", 4'096, false},
        {"/home/anna/.var/app/us.zoom.Zoom", ".var/app", std::nullopt, true}};
    for (const RenderLanguage& l : languages) {
        TavrinDesignTest::DefaultLocale locale(l.locale);
        render(QStringLiteral("uninstall-%1-") + l.name + ".png", l.language, [&](UninstallModel& m) {
            m.preview(list, list[1], leftovers, suggestion);
        });
    }
    // The Russian one also as the plain view name.
    TavrinDesignTest::DefaultLocale locale(TavrinDesignTest::russian());
    render(QStringLiteral("uninstall-%1.png"), AppLanguage::ru,
           [&](UninstallModel& m) { m.preview(list, list[1], leftovers, suggestion); });
}

// One failure of each kind used here: protected, permission and other. The message is given
// ready-made; its 834 MB matches the 620,000,000 bytes of the app plus the 214,000,000 of its
// cache in the other pictures.
TEST(UninstallRender, FilesARemovalLeftBehind) {
    TavrinDesignTest::DefaultLocale locale(TavrinDesignTest::russian());
    render(QStringLiteral("uninstall-failed-%1.png"), AppLanguage::ru, [](UninstallModel& m) {
        m.preview(apps(), std::nullopt, {}, std::nullopt);
        m.previewFailures({{"/home/anna/.var/app/us.zoom.Zoom", "Permission denied", Kind::protected_, "Zoom"},
                           {"/home/anna/.config/zoom-shared", "Permission denied", Kind::permission, "Zoom"},
                           {"/home/anna/.local/share/zoom/db", "Device or resource busy", Kind::other, "Zoom"}},
                          "«Zoom» в Корзине вместе с файлами: 2. Место (834 МБ) освободится, когда очистите Корзину. Не "
                          "удалось удалить: 3 — ниже, что и почему.");
    });
}

// What the rows say: the subtitle's parts joined, or nothing.
TEST(UninstallRender, RowSubtitlesJoinVersionOpenAndLastUse) {
    // The model is given no apps: subtitle() is asked directly about an App, so the list needs no
    // rows.
    UninstallModel::Options options;
    options.language = AppLanguage::ru;
    UninstallModel model(options);
    UninstallView view(model, [] {});
    const std::vector<App> list = apps();
    // A running app with a version and a last use shows the three parts in that order. With the
    // version alone, as below, no separator is left hanging.
    EXPECT_EQ(view.appList()->subtitle(list[1]), "6.1.1 · открыта · открывали вчера");
    EXPECT_EQ(view.appList()->subtitle(list[4]), "5.2");
    EXPECT_EQ(view.appList()->subtitle(list[5]), "");
}

}  // namespace
}  // namespace uninstallRenderTest
