// The cleanup window while it measures, with nothing to clean, and after a run, each on
// a light and a dark window, in Russian and in Hebrew (right to left), into
// build/tests/renders/cleanup-<state>-<light|dark>[-he].png.

#include "CleanupFixture.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupTexts.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace cleanupStatesRenderTest {
namespace {

// Renders CleanupView in states that are hard to hold still in real use, and checks the telling
// text before each picture is made. Each test walks the looks, builds a fresh model per look,
// brings it into the wanted state and only then lets the render helper call back for a view
// parented to its frame. The expected texts are Russian for both looks, so a label's text() has to
// stay Russian even when the view is given Hebrew.
struct Look {
    const char* suffix;
    AppLanguage language;
    Qt::LayoutDirection direction;
};
const Look looks[] = {{"", AppLanguage::ru, Qt::LeftToRight}, {"-he", AppLanguage::he, Qt::RightToLeft}};

// Asks isHidden() and not isVisible(): a label under a parent that is not shown yet is not
// visible, but it is not hidden either. The whole text must match.
bool shows(QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>())
        if (!label->isHidden() && label->text() == text) return true;
    return false;
}

QPushButton* cleanButton(QWidget& view) { return view.findChild<QPushButton*>(QStringLiteral("cleanButton")); }

TEST(CleanupStatesRender, WhileItMeasures) {
    CleanupFixture fixture;
    CleanupModel::Backend backend = fixture.backend();
    backend.background = [](const std::function<void()>&) {};  // the sizes never come
    for (const Look& look : looks) {
        CleanupModel model(backend);
        // The dropped background work keeps this measurement from ever ending, so measuring() is
        // asserted here; waiting with settled() would only run out its time.
        model.measure();
        ASSERT_TRUE(model.measuring());
        renderViewIn("cleanup-measuring", look.suffix, look.direction, CleanupView::width, [&](QWidget& frame) {
            auto* view = new CleanupView(model, {}, {}, look.language, &frame);
            EXPECT_TRUE(shows(*view, QStringLiteral("Считаю размеры…")));
            EXPECT_FALSE(cleanButton(*view)->isEnabled());
            return view;
        });
    }
}

TEST(CleanupStatesRender, NothingToClean) {
    CleanupFixture fixture;
    for (const Look& look : looks) {
        CleanupModel model(fixture.backend());
        model.measure();
        ASSERT_TRUE(settled(model));
        // The fixture was given no items, so this is a finished measurement with an empty list,
        // not one still under way.
        ASSERT_TRUE(model.items().empty());
        renderViewIn("cleanup-nothing", look.suffix, look.direction, CleanupView::width, [&](QWidget& frame) {
            auto* view = new CleanupView(model, {}, {}, look.language, &frame);
            EXPECT_TRUE(shows(*view, QStringLiteral("Чистить нечего.")));
            EXPECT_FALSE(cleanButton(*view)->isEnabled());
            return view;
        });
    }
}

TEST(CleanupStatesRender, AfterARun) {
    CleanupFixture fixture;
    Cleanup::Item gradle = cleanupItem("gradle", 5'368'709'120, false, std::string("Gradle is running"));
    gradle.title = "Gradle caches";
    gradle.titleRu = "Кэши Gradle";
    gradle.skippedRu = "запущен Gradle";
    // What is left after the run, measured again.
    fixture.setItems({gradle, cleanupItem("pip", 40'000'000)});
    Cleanup::Result result;
    result.cleaned = {"npm", "derived"};
    // The sum of the two cleaned items previewed below: 2,147,483,648 + 5,368,709,120.
    result.freedBytes = 7'516'192'768;
    result.skipped = {{"gradle", "Gradle is running"}};
    for (const Look& look : looks) {
        CleanupModel model(fixture.backend());
        model.preview({cleanupItem("npm", 2'147'483'648, true), cleanupItem("derived", 5'368'709'120, true), gradle},
                      std::nullopt);
        // Stands in for the end of a run without starting one. The list is then measured again
        // from the fixture, so its items have to be set before this call, and the result has to
        // outlast that measurement.
        model.finishClean(result);
        ASSERT_TRUE(settled(model));
        ASSERT_TRUE(model.result().has_value());
        renderViewIn("cleanup-result", look.suffix, look.direction, CleanupView::width, [&](QWidget& frame) {
            auto* view = new CleanupView(model, {}, {}, look.language, &frame);
            EXPECT_TRUE(shows(*view, QString::fromStdString(CleanupTexts::resultLine(result))));
            return view;
        });
    }
}

}  // namespace
}  // namespace cleanupStatesRenderTest
