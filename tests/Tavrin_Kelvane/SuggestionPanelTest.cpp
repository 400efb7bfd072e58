// The suggestion panel: its header by who asked, the load now, one row per app with its
// live figures and the owner's answer or the buttons, its place at the top right of the
// screen, and renders in light, dark and right-to-left Hebrew:
// build/tests/renders/suggestion-panel-<light|dark>.png and suggestion-panel-dark-he.png.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "AppLabels.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "SuggestionScene.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TestApps.hpp"

#include "Tavrin_Kelvane/LoadStatus/LoadLevelTitle.hpp"
#include "Tavrin_Kelvane/MenuBar/TabularText.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Suggestions/SuggestionReason.hpp"
#include "Tavrin_Kelvane/Suggestions/SuggestionView.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "TavrinDesign/Renders.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include <gtest/gtest.h>

namespace suggestionPanelTest {
namespace {

constexpr const char* simulatorApp = "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app";

VantorSnapshot busyMac(const std::string& liveApp) {
    VantorSnapshot s;
    s.assessment.level = LoadLevel::overloaded;
    s.metrics.cpu.usage = 0.935;
    s.metrics.memory.totalBytes = 32ull << 30;
    s.metrics.memory.usedBytes = 27ull << 30;
    s.metrics.memory.availableBytes = 3ull << 30;
    AppGroup live;
    live.name = "Live";
    live.bundlePath = liveApp;
    live.cpuPercent = 87.4;
    live.memoryBytes = 5ull << 30;
    s.apps = {live};
    return s;
}

// The panel's texts drawn with tabular digits (they are not labels).
QStringList lines(QWidget* panel) {
    QStringList out;
    for (QWidget* w : panel->findChildren<QWidget*>())
        if (!w->accessibleName().isEmpty() && !qobject_cast<QLabel*>(w)) out << w->accessibleName();
    return out;
}

void paintIcon(const std::string& file) {
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(52, 120, 246));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(20, 20, 24, 24));
    painter.end();
    icon.save(QString::fromStdString(file));
}

TEST(SuggestionPanel, ShowsWhoAskedTheLoadAndOneRowPerApp) {
    TestApp editor("Editor");
    paintIcon(editor.root() + "/" + editor.id() + ".png");
    SuggestionScene scene;
    scene.setSample(busyMac(editor.root()));
    QuitSuggestion asked = QuitSuggestion::make(
        "ai", "Сборка займёт ещё 10 минут",
        {{"Editor", editor.root(), editor.id(), static_cast<std::int32_t>(editor.pid()), 12, 300u << 20},
         {"Simulator", simulatorApp, "com.apple.iphonesimulator", 0, 40, 2ull << 30},
         {"Gone", "/opt/gone", std::nullopt, 0, 3.4, 700u << 20}});
    asked.quit = {"Gone"};
    VantorStore::addSuggestion(asked);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.panelShown());

    QStringList texts = scene.texts();
    EXPECT_TRUE(texts.contains("ИИ просит освободить ресурсы"));
    EXPECT_TRUE(texts.contains("Сборка займёт ещё 10 минут"));
    EXPECT_TRUE(texts.contains("закрыта"));
    const QStringList drawn = lines(scene.panel());
    // The app in the sample shows its live figures; the others what they had.
    EXPECT_TRUE(drawn.contains("CPU 87% · 5.0 ГБ")) << drawn.join(" | ").toStdString();
    EXPECT_TRUE(drawn.contains("CPU 40% · 2.0 ГБ"));
    EXPECT_TRUE(drawn.contains("CPU 3% · 700 МБ"));
    EXPECT_TRUE(drawn.contains(QString::fromStdString("Сейчас: Мак перегружен, CPU 94%, память " +
                                                      memorySummaryText(busyMac("").metrics.memory))));
    EXPECT_TRUE(scene.button("Выключить симуляторы", "Simulator"));
    EXPECT_TRUE(scene.button("Закрыть", "Editor"));
    EXPECT_FALSE(scene.button("Закрыть", "Gone"));

    // The top right corner of the screen's free area.
    QWidget* panel = scene.panel();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->frameGeometry().right() + 1, room.x() + room.width() - 16);
    EXPECT_EQ(panel->y(), room.y() + 12);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));

    // The application's own proposal has its own header, and no reason line when empty.
    scene.monitor->suggestions().dismissSuggestion();
    VantorStore::addSuggestion(QuitSuggestion::make("vantor", "", {{"Editor", editor.root(), editor.id(), 0, 1, 1}}));
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(pumpUntil([&] { return scene.texts().contains("Мак перегружен"); }));
    EXPECT_FALSE(scene.texts().contains("ИИ просит освободить ресурсы"));
    EXPECT_EQ(panel, scene.panel());  // the same panel again
}

void render(SuggestionScene& scene, bool dark, bool hebrew, const QString& file) {
    QWidget* panel = scene.panel();
    panel->setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
    panel->setLayoutDirection(hebrew ? Qt::RightToLeft : Qt::LeftToRight);
    EXPECT_TRUE(pumpQueued());  // the rebuild the change queued
    panel->adjustSize();
    EXPECT_TRUE(TavrinDesignTest::saveDensePicture(*panel, file)) << file.toStdString();
}

TEST(SuggestionPanel, RendersLightDarkAndHebrew) {
    TestApp editor("Editor");
    paintIcon(editor.root() + "/" + editor.id() + ".png");
    TestApp player("Player");
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    SuggestionScene scene;
    scene.setSample(busyMac(editor.root()));

    Assessment why;
    why.reasons = {"CPU 94%", "memory pressure"};
    why.reasonsRu = {"процессор 94%", "не хватает памяти"};
    why.reasonsHe = {"מעבד 94%", "חסר זיכרון"};
    auto file = [&](const std::string& source, const std::string& reason) {
        QuitSuggestion s = QuitSuggestion::make(
            source, reason,
            {{"Editor", editor.root(), editor.id(), static_cast<std::int32_t>(editor.pid()), 12, 300u << 20},
             {"Player", player.root(), player.id(), static_cast<std::int32_t>(player.pid()), 23.6, 1300u << 20},
             {"Simulator", simulatorApp, std::nullopt, 0, 41, 2ull << 30}});
        s.kept = {"Player"};
        VantorStore::addSuggestion(s);
        EXPECT_TRUE(scene.pass());
    };
    file("vantor", suggestionReason(95, why, AppLanguage::ru));
    ASSERT_TRUE(scene.panelShown());
    render(scene, false, false, folder + "/suggestion-panel-light.png");
    render(scene, true, false, folder + "/suggestion-panel-dark.png");
    scene.monitor->suggestions().dismissSuggestion();
    file("ai", Language::rtlMarked("הבנייה תיקח עוד עשר דקות; סגור את הנגן"));
    ASSERT_TRUE(scene.panelShown());
    render(scene, true, true, folder + "/suggestion-panel-dark-he.png");
}

// An app name longer than its row is cut at its end with "…" on one line, at every text
// size up to one and a half, and nothing else in the panel is cut for it:
// build/tests/renders/suggestion-panel-long-name-x<scale>.png.
TEST(SuggestionPanel, ALongAppNameEndsInAnEllipsisAtEveryTextScale) {
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    TestApp editor("Editor");
    const QString name = QStringLiteral("Редактор документов, таблиц и презентаций для всей семьи");
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        const TextScaled text(scale);
        SuggestionScene scene;
        VantorStore::addSuggestion(QuitSuggestion::make(
            "vantor", "", {{name.toStdString(), editor.root(), editor.id(), 0, 12, 300u << 20}}));
        ASSERT_TRUE(scene.pass());
        ASSERT_TRUE(scene.panelShown());
        QWidget& panel = *scene.panel();
        panel.adjustSize();
        appLabels::expectWhole(panel, "the suggestion panel");
        const QueueWidgets::LineText* shown = nullptr;
        // The line has no meta-object of its own: found among all widgets by its type.
        for (const QWidget* widget : panel.findChildren<const QWidget*>())
            if (const auto* line = dynamic_cast<const QueueWidgets::LineText*>(widget); line && line->text() == name)
                shown = line;
        ASSERT_TRUE(shown);
        // Narrower than its text, so it ends in "…", and as wide as the row beside the icon:
        // the panel's 380 less its padding of 16 each side, the icon's 22 and the gap of 8.
        EXPECT_LT(shown->width(), shown->sizeHint().width());
        EXPECT_EQ(shown->width(), SuggestionView::width - 2 * 16 - 22 - 8);
        EXPECT_TRUE(TavrinDesignTest::saveDensePicture(
            panel, folder + "/suggestion-panel-long-name-x" + QString::number(scale) + ".png"));
    }
}

// At every width the load line may wrap to, a number and its unit stay on one line and
// no word is lost.
TEST(SuggestionPanel, TheLoadLineKeepsEachNumberWithItsUnit) {
    const QString text = QStringLiteral("Сейчас: Критическая нагрузка, CPU 100%, память 18.9 ГБ из 23.5 ГБ · свободно 19.0 ГБ");
    const QFontMetricsF metrics(TavrinDesign::fontOfStyle(QFont(), TavrinDesign::TextStyle::caption));
    const int narrowest = static_cast<int>(std::ceil(TabularText::widestPiece(text, metrics)));
    const int widest = static_cast<int>(std::ceil(TabularText::width(text, metrics)));
    for (int width = narrowest; width <= widest; ++width) {
        const QStringList lines = TabularText::lines(text, width, metrics);
        EXPECT_EQ(lines.join(u' '), text) << width;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_FALSE(lines[i].back().isDigit()) << width << ": \"" << lines[i].toStdString() << "\" / \""
                                                    << lines[i + 1].toStdString() << "\"";
        }
        for (const QString& line : lines)
            EXPECT_TRUE(TabularText::width(line, metrics) <= width || !line.contains(u' ')) << width;
    }
}

TEST(SuggestionPanel, TheReasonAndLevelTitlesReadAsTheOwnerExpects) {
    Assessment a;
    a.reasons = {"CPU 95% (detail)"};
    a.reasonsEn = std::vector<std::string>{"CPU 95%", "swap"};
    a.reasonsRu = {"процессор 95%", "своп"};
    a.reasonsHe = std::vector<std::string>{"מעבד 95%"};
    EXPECT_EQ(suggestionReason(45.9, a, AppLanguage::ru), "Мак перегружен уже 45 с: процессор 95%, своп.");
    EXPECT_EQ(suggestionReason(30, a, AppLanguage::en), "Мак перегружен уже 30 с: CPU 95%, swap.");
    // A Hebrew line that begins with a Hebrew letter needs no mark.
    EXPECT_EQ(suggestionReason(31, a, AppLanguage::he), "Мак перегружен уже 31 с: מעבד 95%.");
    a.reasonsEn.reset();
    EXPECT_EQ(suggestionReason(30, a, AppLanguage::en), "Мак перегружен уже 30 с: CPU 95% (detail).");

    EXPECT_EQ(title(LoadLevel::ok), "Нагрузка в норме");
    EXPECT_EQ(title(LoadLevel::busy), "Мак занят");
    EXPECT_EQ(title(LoadLevel::overloaded), "Мак перегружен");
    EXPECT_EQ(title(LoadLevel::critical), "Критическая нагрузка");
}

}  // namespace
}  // namespace suggestionPanelTest
