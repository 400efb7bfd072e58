// The modules view over placed states: what each row offers in each state, texts from
// the feed and from failures shown as they are (never as markup), the banner, and the
// render with the notice, a step, an error and the banner.

#include "EventLoop.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"
#include "Tavrin_Kelvane/WidgetInput.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Modules/ModulesView.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>

namespace modulesViewTest {
namespace {

namespace fs = std::filesystem;
using State = ModulesModel::State;

SelfUpdate::Release release(const std::string& version) { return {version, "1", "https://updates.test/r", std::string(64, 'a'), {}}; }

// A model whose states only the test places.
std::unique_ptr<ModulesModel> placed(const TestFolder& dir) {
    ModulesModel::Hooks h;
    h.settings = {"updates.test", "www.test", {}};
    h.roots = {(dir / "opt").string()};
    h.installRoot = (dir / "opt").string();
    h.connectionsChanged = [] {};
    auto model = std::make_unique<ModulesModel>(std::move(h));
    model->previewing = true;
    return model;
}

const std::string offline = "Не установлено: нет связи с updates.test. Проверьте интернет и попробуйте ещё раз.";

void placeAll(ModulesModel& model) {
    model.setState("bar", State{"1.4", true, true, release("1.5"), std::nullopt, std::nullopt, std::nullopt});
    model.setState("dock", State{std::nullopt, false, false, std::nullopt, SelfUpdate::Step::verifying, std::nullopt,
                                 std::nullopt});
    model.setState("notch", State{std::nullopt, false, false, std::nullopt, std::nullopt, offline,
                                  "Couldn't connect to server (libcurl 7)"});
    model.setState("day", State{"2.0", false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
}

TEST(ModulesView, EachRowOffersWhatItsStateAllowsAndShowsFeedTextsAsPlainText) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    TestFolder dir;
    auto model = placed(dir);
    placeAll(*model);
    ModulesView view(*model);
    EXPECT_TRUE(view.notice()->isHidden());

    // Installed with a newer release: the toggle, the update between it and the settings.
    EXPECT_TRUE(view.toggle("bar")->isChecked());
    EXPECT_TRUE(view.button("bar", QStringLiteral("Обновить до 1.5")));
    EXPECT_TRUE(view.button("bar", QStringLiteral("Настройки…")));
    // Installing: the step and nothing to press.
    ASSERT_TRUE(view.stepLine("dock"));
    EXPECT_EQ(view.stepLine("dock")->text(), QStringLiteral("Проверяю подпись…"));
    EXPECT_FALSE(view.toggle("dock"));
    EXPECT_FALSE(view.button("dock", QStringLiteral("Установить и подключить")));
    // Failed: the install button again, the reason in orange with the detail as tooltip.
    EXPECT_TRUE(view.button("notch", QStringLiteral("Установить и подключить")));
    ASSERT_TRUE(view.errorLine("notch"));
    EXPECT_EQ(view.errorLine("notch")->text().toStdString(), offline);
    EXPECT_EQ(view.errorLine("notch")->toolTip(), QStringLiteral("Couldn't connect to server (libcurl 7)"));
    // The day planner opens with "Открыть", no update offered.
    EXPECT_TRUE(view.button("day", QStringLiteral("Открыть")));
    EXPECT_FALSE(view.button("day", QStringLiteral("Настройки…")));
    EXPECT_FALSE(view.errorLine("day"));

    // Texts of the feed and of failures are never read as markup.
    model->setState("bar", State{"<b>1</b>", false, true, release("<i>2</i>"), std::nullopt, "<a href=x>y</a>",
                                 "<b>detail</b>"});
    ASSERT_TRUE(view.errorLine("bar"));
    EXPECT_EQ(view.errorLine("bar")->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.errorLine("bar")->text(), QStringLiteral("<a href=x>y</a>"));
    EXPECT_EQ(view.errorLine("bar")->toolTip(), QStringLiteral("&lt;b&gt;detail&lt;/b&gt;"));
    EXPECT_TRUE(view.button("bar", QStringLiteral("Обновить до <i>2</i>")));
    bool versionShown = false;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() != QStringLiteral("<b>1</b>")) continue;
        versionShown = true;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_TRUE(versionShown);

    // The toggle connects through the model.
    view.toggle("day")->box()->click();
    EXPECT_EQ(UserDefaults::open(QueueGuardSettings::suite)->flag("moduleConnected.day"), true);

    model->setNotice(true);
    EXPECT_FALSE(view.notice()->isHidden());
}

// An installed copy whose own desktop entry names an icon is shown with it; without one,
// or not installed, the module's symbol stands there.
TEST(ModulesView, AnInstalledCopyShowsItsOwnIcon) {
    TestFolder dir;
    auto model = placed(dir);
    // A release folder as it is installed: linked by its file name, its entry naming it.
    const ModuleApp& corvel = model->catalogue().front();
    const std::string fileName = corvel.product.fileName;
    const fs::path release = dir / "opt" / (fileName + "-1.4");
    fs::create_directories(release / "share/applications");
    fs::create_directories(release / "share/icons/hicolor/64x64/apps");
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((release / "share/icons/hicolor/64x64/apps/corvel-own.png").string())));
    std::ofstream(release / "share/applications" / (fileName + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Corvel\nIcon=corvel-own\nExec=corvel\nX-CFBundleIdentifier="
        << corvel.product.bundleID << "\nX-CFBundleShortVersionString=1.4\n";
    fs::create_directory_symlink(release.filename(), dir / "opt" / fileName);
    model->setState(corvel.id, State{"1.4", false, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    // Said to be installed, but no copy is there: the symbol.
    model->setState("dock", State{"1.0", false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ModulesView view(*model);
    const QList<QLabel*> icons = view.findChildren<QLabel*>(QStringLiteral("copyIcon"));
    ASSERT_EQ(icons.size(), 1) << "only the copy whose entry names an icon";
    EXPECT_EQ(icons.front()->size(), QSize(36, 36));
    EXPECT_EQ(icons.front()->pixmap().toImage().pixelColor(18, 18), QColor(Qt::red));
}

// A build without an update site has nowhere to take a module from: pressing install says
// so under the row, and no page link leads nowhere.
TEST(ModulesView, WithoutAnUpdateSiteInstallingSaysWhyAndNoPageIsOffered) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    TestFolder dir;
    ModulesModel::Hooks h;
    h.settings = {"", "", {}};
    h.roots = {(dir / "opt").string()};
    h.installRoot = (dir / "opt").string();
    h.connectionsChanged = [] {};
    ModulesModel model(std::move(h));
    model.refresh();
    ModulesView view(model);
    const ModuleApp& first = model.catalogue().front();
    ASSERT_TRUE(first.page.empty());
    EXPECT_FALSE(view.button(first.id, QStringLiteral("Страница программы")));
    QPushButton* install = view.button(first.id, QStringLiteral("Установить и подключить"));
    ASSERT_TRUE(install);
    install->click();
    ASSERT_TRUE(pumpUntil([&] { return view.errorLine(first.id) != nullptr; }));
    EXPECT_EQ(view.errorLine(first.id)->text(), QStringLiteral("Не установлено: в этой сборке не задан сайт, откуда её взять."));
    EXPECT_FALSE(model.state(first).step);
}

// The install button is prominent but not a default button: Return installs nothing.
TEST(ModulesView, ReturnInstallsNothing) {
    TestFolder dir;
    auto model = placed(dir);
    placeAll(*model);
    ModulesView view(*model);
    QPushButton* install = view.button("notch", QStringLiteral("Установить и подключить"));
    ASSERT_TRUE(install);
    EXPECT_EQ(clicksByReturn(&view, install), 0);
    EXPECT_FALSE(install->isDefault());
}

TEST(ModulesView, TheBannerHasALinePerUpdatableModuleAndNothingWithoutOne) {
    TestFolder dir;
    auto model = placed(dir);
    int opened = 0;
    ModuleUpdateBanner banner(*model, [&] { ++opened; });
    EXPECT_TRUE(banner.isHidden());
    placeAll(*model);
    EXPECT_FALSE(banner.isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPushButton*> buttons = banner.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.front()->click();
    EXPECT_EQ(opened, 1);
    bool line = false;
    for (QLabel* label : banner.findChildren<QLabel*>()) line |= label->text() == QStringLiteral("Доступна Corvel 1.5");
    EXPECT_TRUE(line);
}

TEST(ModulesView, TheSidebarFooterListsOnlyConnectedInstalledModules) {
    TestFolder dir;
    auto model = placed(dir);
    ModulesFooter footer(*model);
    EXPECT_EQ(footer.maximumHeight(), 0);
    placeAll(*model);  // Corvel connected and installed; Sennet installed, not connected
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(footer.buttons().size(), 1);
    EXPECT_EQ(footer.buttons().front()->text(), QStringLiteral("Corvel ↗"));
    EXPECT_GT(footer.maximumHeight(), 0);
}

TEST(ModulesView, RendersTheNoticeAStepAnErrorAndTheBanner) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    TestFolder dir;
    auto model = placed(dir);
    placeAll(*model);
    model->setNotice(true);
    renderViewIn("modules", "", Qt::LeftToRight, ModulesView::width, [&](QWidget& frame) -> QWidget* {
        auto* both = new QWidget(&frame);
        auto* column = new QVBoxLayout(both);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new ModuleUpdateBanner(*model, {}, both));
        column->addWidget(new ModulesView(*model, both));
        return both;
    });
}

}  // namespace
}  // namespace modulesViewTest
