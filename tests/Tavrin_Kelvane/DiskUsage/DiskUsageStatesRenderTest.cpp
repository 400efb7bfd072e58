// The disk-usage screen on its big-files tab and while a scan runs, on a light and a dark
// window, into build/tests/renders/disk-<files|scanning>-<light|dark>.png.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "DiskUsageScene.hpp"

#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

namespace diskUsageStatesRenderTest {
namespace {

using namespace DiskUsageScene;

const std::string owner = "/home/owner";

// The screen over the model at 680 × 640 once its scroll areas have settled; `check`
// looks at it before it is drawn.
void renderScreen(const QString& name, DiskUsageModel& model, const std::function<void(DiskUsageView&)>& check) {
    constexpr int margin = 16, width = 680, height = 640;
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
        QWidget frame;
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        auto* view = new DiskUsageView(model, {}, &frame);
        view->setGeometry(margin, margin, width, height);
        frame.resize(width + 2 * margin, height + 2 * margin);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        pumpQueued();
        check(*view);
        EXPECT_EQ(cutTexts(*view), QStringList()) << name.toStdString();
        const QString file = folder + "/" + name + (dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
    }
}

// Whether some shown label of the view holds `text`.
bool showsText(QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(text)) return true;
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text().contains(text)) return true;
    return false;
}

TEST(DiskUsageStatesRender, TheBigFilesTab) {
    Scene scene({volume("/", "Linux", 500'000'000'000, 120'000'000'000)});
    DiskUsage::Report r = report(scene.volumes[0],
                                 node("/", 380'000'000'000, {node(owner, 210'000'000'000, {node(owner + "/Videos", 90'000'000'000)})}),
                                 scene.now);
    r.seconds = 42.4;
    r.bigFiles = {{owner + "/Videos/trip.mkv", 8'000'000'000, scene.now - std::chrono::hours(24 * 40)},
                  {owner + "/Downloads/debian-12.iso", 4'700'000'000, scene.now - std::chrono::hours(24 * 3)},
                  {owner + "/.var/app/com.example.Game/data.pak", 4'000'000'000, std::nullopt},
                  {owner + "/src/site/dump.sql", 1'300'000'000, scene.now - std::chrono::hours(5)}};
    scene.model->preview(r, scene.volumes, DiskUsageModel::Tab::files);
    renderScreen("disk-files", *scene.model, [](DiskUsageView& view) {
        EXPECT_TRUE(showsText(view, QStringLiteral("trip.mkv")));
        EXPECT_TRUE(showsText(view, QStringLiteral("debian-12.iso")));
    });
}

TEST(DiskUsageStatesRender, WhileAScanRuns) {
    Scene scene({volume("/", "Linux", 500'000'000'000, 120'000'000'000)});
    scene.model->select(std::nullopt);  // the walk waits in the held work: it is running
    ASSERT_TRUE(scene.model->scanning());
    // The walker has got this far; the poll shows it.
    scene.model->progress()->store(86'000'000'000, 412'345, owner + "/src");
    scene.model->tick();
    EXPECT_EQ(scene.model->progressText(), "Считаю… 80.1 ГБ, файлов: 412345");
    renderScreen("disk-scanning", *scene.model, [&](DiskUsageView& view) {
        EXPECT_TRUE(scene.model->scanning());
        EXPECT_FALSE(scene.model->report().has_value());
        EXPECT_TRUE(showsText(view, QStringLiteral("Считаю… 80.1 ГБ")));
        EXPECT_TRUE(showsText(view, QStringLiteral("Остановить")));  // the running walk can be stopped
        EXPECT_FALSE(showsText(view, QStringLiteral("Пересчитать")));
    });
    scene.held.runAll();
    EXPECT_FALSE(scene.model->scanning());
}

}  // namespace
}  // namespace diskUsageStatesRenderTest
