// The cleanup view: the listed items, the clean button's title and state, the result line,
// an item's tooltip, and renders of the window (light and dark, with a proposal, and in
// English, Russian and Hebrew): build/tests/renders/cleanup-*.png.

#include "Tavrin_Kelvane/WidgetInput.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "CleanupFixture.hpp"
#include "LabelFit.hpp"
#include "../ViewRender.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupTexts.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace cleanupViewTest {
namespace {

// Puts a CleanupModel into a known state and reads back what a CleanupView over it shows. Most
// tests use model.preview(), which sets items and ticks without a measurement, so the checks can
// follow directly; after measure() or cleanSelected() the event loop has to be pumped until the
// model is done. The helpers search the view afresh on each call, because a change in the model
// may replace widgets. Where fixture, model and view are all locals they are declared in that
// order, so the view is destroyed before the model it refers to.
QStringList labels(const QWidget& view) {
    QStringList out;
    // isVisibleTo() judges a label as if the view were shown. It is needed for labels placed
    // directly on a view that was never shown, since such a top-level view itself counts as hidden
    // and fails the parent test.
    for (const QLabel* l : view.findChildren<QLabel*>())
        if (l->isVisibleTo(&view) || !l->parentWidget()->isHidden()) out << l->text();
    return out;
}

QPushButton* button(const QWidget& view, const QString& title) {
    // A button whose direct parent is hidden is passed over, and the search goes on to the next
    // one with the same title.
    for (QPushButton* b : view.findChildren<QPushButton*>())
        if (b->text() == title && !b->parentWidget()->isHidden()) return b;
    return nullptr;
}

QPushButton* cleanButton(const QWidget& view) {
    // Searched by object name because the title changes with the selection.
    for (QPushButton* b : view.findChildren<QPushButton*>(QStringLiteral("cleanButton")))
        if (!b->parentWidget()->isHidden()) return b;
    return nullptr;
}

TEST(CleanupView, TheCleanButtonNamesTheSelectedGigabytes) {
    CleanupFixture fixture;
    CleanupModel model(fixture.backend());
    CleanupView view(model, {}, {}, AppLanguage::ru);

    // 3,435,973,837 bytes read 3.2 GB.
    model.preview({cleanupItem("big", 3'435'973'837, true)}, std::nullopt);
    ASSERT_TRUE(cleanButton(view));
    // A gigabyte is 2^30 bytes here: 3,435,973,837 / 1,073,741,824 gives 3.2, while dividing by
    // 10^9 would read 3.4.
    EXPECT_EQ(cleanButton(view)->text(), "Очистить 3.2 ГБ");
    EXPECT_TRUE(cleanButton(view)->isEnabled());

    // Only items without a size: the plain title, enabled.
    model.preview({cleanupItem("unmeasured", std::nullopt, true)}, std::nullopt);
    // The title depends on the selected bytes, the enabled state on whether anything is selected.
    // An item without a size adds no bytes but can still be cleaned.
    EXPECT_EQ(cleanButton(view)->text(), "Очистить выбранное");
    EXPECT_TRUE(cleanButton(view)->isEnabled());

    // Nothing selected: disabled.
    model.setSelected("unmeasured", false);
    EXPECT_FALSE(cleanButton(view)->isEnabled());
}

// The clean button is prominent but not the window's default: Return or Enter on it
// cleans nothing.
TEST(CleanupView, ReturnStartsNoCleaning) {
    CleanupFixture fixture;
    CleanupModel model(fixture.backend());
    CleanupView view(model, {}, {}, AppLanguage::ru);
    model.preview({cleanupItem("big", 3'435'973'837, true)}, std::nullopt);
    QPushButton* clean = cleanButton(view);
    ASSERT_TRUE(clean);
    // A disabled button would ignore the key anyway, and the zero clicks below would prove
    // nothing.
    ASSERT_TRUE(clean->isEnabled());
    EXPECT_EQ(clicksByReturn(&view, clean), 0);
    EXPECT_FALSE(model.running());
    EXPECT_FALSE(clean->isDefault());
    // In a dialog an auto-default button becomes the default one when it gets the focus, so this
    // flag has to be off as well as isDefault().
    EXPECT_FALSE(clean->autoDefault());
}

TEST(CleanupView, ListsTheItemsWorthListingAndDisablesSkippedOnes) {
    CleanupFixture fixture;
    CleanupModel model(fixture.backend());
    CleanupView view(model, {}, {}, AppLanguage::en);
    // Three cases: large enough to list, one too small to list, and one skipped. The two
    // recommended ones are ticked, which makes 60,000,000 + 49,999,999 = 109,999,999 bytes
    // selected.
    model.preview({cleanupItem("npm", 60'000'000, true), cleanupItem("tiny", 49'999'999, true),
                   cleanupItem("gradle", 900'000'000, false, std::string("gradle is running"))},
                  std::nullopt);
    const QList<QCheckBox*> ticks = view.findChildren<QCheckBox*>();
    QStringList titles;
    // The title is read from the box's accessible name, so the box has to carry it for this list
    // to be filled.
    for (const QCheckBox* t : ticks) titles << t->accessibleName();
    EXPECT_EQ(titles, (QStringList{"npm cache", "gradle cache"}));
    EXPECT_TRUE(ticks[0]->isChecked());
    EXPECT_FALSE(ticks[1]->isEnabled());
    // The small one is ticked although not listed, and counts in the button.
    EXPECT_EQ(cleanButton(view)->text(), QString::fromStdString("Очистить " + CleanupTexts::gigabyteText(109'999'999)));
    // With English chosen, the item's own title and reason come from its English fields, while the
    // fixed words around them are still Russian in text().
    EXPECT_TRUE(labels(view).contains("Пропущено: gradle is running"));

    // An empty list, then a first measurement under way.
    model.preview({}, std::nullopt);
    EXPECT_TRUE(labels(view).contains("Чистить нечего."));
    // Only items too small to list: the list would be empty, so it says so too.
    model.preview({cleanupItem("tiny", 49'999'999, true)}, std::nullopt);
    EXPECT_TRUE(labels(view).contains("Чистить нечего."));
    model.measure();
    EXPECT_TRUE(labels(view).contains("Считаю размеры…"));
    // Lets the measurement finish before the view, the model and the fixture go out of scope.
    ASSERT_TRUE(settled(model));
}

// In a view taller than its content the rows keep their parts together and the controls
// under the list follow it: only the flexible space above the bottom row grows.
// build/tests/renders/cleanup-tall-light.png shows it.
TEST(CleanupView, ATallViewKeepsEachRowTogetherUnderTheOthers) {
    CleanupFixture fixture;
    CleanupModel model(fixture.backend());
    model.preview({cleanupItem("npm", 60'000'000, true), cleanupItem("gradle", 900'000'000, false)}, std::nullopt);
    // Made after the preview, unlike in the tests above, so the view has to take up the state the
    // model already has.
    CleanupView view(model, {}, {}, AppLanguage::ru);
    // The view gets real geometry from show() without appearing on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(CleanupView::width, 1100);
    view.show();
    // Delivers the pending layout requests now; the positions read below would otherwise still be
    // those from before the layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Positions are mapped into the view, since y() is relative to each widget's own parent and
    // could not be compared across rows.
    const auto top = [&](const QWidget& w) { return w.mapTo(&view, QPoint(0, 0)).y(); };
    const auto bottom = [&](const QWidget& w) { return top(w) + w.height(); };
    int lastRowBottom = 0;  // the foot of the lowest row's last text
    for (const QCheckBox* tick : view.findChildren<QCheckBox*>()) {
        SCOPED_TRACE(tick->accessibleName().toStdString());
        const QWidget& row = *tick->parentWidget();
        const QList<QLabel*> texts = row.findChildren<QLabel*>();
        ASSERT_GE(texts.size(), 3);  // the title, the size and the after-text
        const QLabel* title = nullptr;
        const QLabel* after = nullptr;
        for (const QLabel* label : texts) {
            if (label->text() == tick->accessibleName()) title = label;
            // Accepts the English or the Russian after-text that cleanupItem() sets; this view
            // shows the Russian one.
            if (label->text() == "downloaded again" || label->text().contains("скача")) after = label;
        }
        ASSERT_TRUE(title);
        ASSERT_TRUE(after) << texts.back()->text().toStdString();
        // Each text as tall as it needs, the title beside the box and the after-text under it.
        for (const QLabel* text : {title, after})
            EXPECT_LE(text->height(), labelFit::neededHeight(*text) + 2) << text->text().toStdString();
        EXPECT_LE(std::abs(top(*title) - top(*tick)), 6);
        EXPECT_LE(top(*after) - bottom(*title), 4);
        // If the spare height of the 1100-pixel view were shared out among the rows, a row would
        // grow past its size hint.
        EXPECT_LE(row.height(), row.sizeHint().height() + 2);
        lastRowBottom = std::max(lastRowBottom, bottom(*after));
    }
    const QPushButton* search = nullptr;
    for (const QPushButton* b : view.findChildren<QPushButton*>())
        if (b->text().startsWith("Искать также")) search = b;
    ASSERT_TRUE(search);
    EXPECT_LE(top(*search) - lastRowBottom, 16);
    // The bottom row still sits at the foot of the view.
    EXPECT_GE(bottom(*cleanButton(view)), view.height() - 40);
    const QString file = rendersFolder() + "/cleanup-tall-light.png";
    EXPECT_TRUE(TavrinDesignTest::savePicture(view, file)) << file.toStdString();
}

TEST(CleanupView, TheResultLineAndTheTooltips) {
    struct Case {
        std::int64_t freed;
        std::vector<std::string> errors;
        std::string line;
        std::string tooltip;
    };
    // Nothing freed and a negative amount both read 0.0, without a minus sign. Errors are only
    // counted in the line; the tooltip spells them out, one per row with no line break after the
    // last.
    const std::vector<Case> cases{
        {0, {}, "Освобождено 0.0 ГБ", ""},
        {-5, {}, "Освобождено 0.0 ГБ", ""},
        {3'435'973'837, {"a: denied", "b: busy"}, "Освобождено 3.2 ГБ · ошибок: 2", "a: denied\nb: busy"},
    };
    for (const Case& c : cases) {
        Cleanup::Result result;
        result.freedBytes = c.freed;
        result.errors = c.errors;
        EXPECT_EQ(CleanupTexts::resultLine(result), c.line);
        EXPECT_EQ(CleanupTexts::resultTooltip(result), c.tooltip);
    }

    Cleanup::Item many = cleanupItem("many", 1);
    many.paths.clear();
    // One path more than the tooltip lists: /p1 to /p12 appear, "…" stands for the thirteenth, and
    // the command follows after an empty line.
    for (int i = 1; i <= 13; ++i) many.paths.push_back("/p" + std::to_string(i));
    many.command = "sudo rm -rf /p";
    const std::string tooltip = CleanupTexts::itemTooltip(many);
    EXPECT_EQ(tooltip, "/p1\n/p2\n/p3\n/p4\n/p5\n/p6\n/p7\n/p8\n/p9\n/p10\n/p11\n/p12\n…\n\nsudo rm -rf /p");
    // Exactly twelve paths fit, so the "…" must be gone.
    many.paths.resize(12);
    many.command.reset();
    EXPECT_EQ(CleanupTexts::itemTooltip(many).find("…"), std::string::npos);
}

TEST(CleanupView, AfterARunTheResultShowsAndTheButtonWaitsForATick) {
    CleanupFixture fixture;
    fixture.setItems({cleanupItem("npm", 3'000'000'000, true)});
    fixture.shared->result.cleaned = {"npm"};
    fixture.shared->result.freedBytes = 3'000'000'000;
    CleanupModel model(fixture.backend());
    CleanupView view(model, {}, {}, AppLanguage::ru);
    model.measure();
    ASSERT_TRUE(settled(model));
    model.cleanSelected();
    EXPECT_FALSE(cleanButton(view)->isEnabled());
    // A run is followed by a new measurement, so the result alone is not the end; both are awaited
    // before the view is read.
    ASSERT_TRUE(pumpUntil([&] { return model.result() && !model.measuring(); }));
    EXPECT_TRUE(labels(view).contains("Освобождено 2.8 ГБ"));
    // The fixture still hands back npm as recommended, yet the measurement after a run ticks
    // nothing, so the button stays disabled.
    EXPECT_FALSE(cleanButton(view)->isEnabled());
}

TEST(CleanupView, TheUninstallerLinkClosesThenOpens) {
    CleanupFixture fixture;
    CleanupModel model(fixture.backend());
    std::vector<std::string> calls;
    CleanupView view(model, [&] { calls.push_back("close"); }, [&] { calls.push_back("uninstall"); });
    QPushButton* link = button(view, "Удалить ненужные программы…");
    ASSERT_TRUE(link);
    link->click();
    // The calls are awaited, so they may come after click() has returned. The order matters: close
    // first, then open the uninstaller.
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "uninstall"}));
}

std::vector<Cleanup::Item> demoItems() {
    // The four items cover the kinds of row: two recommended ones of 12 and 2 GB (12,884,901,888
    // and 2,147,483,648 bytes), a skipped one of 5 GB with its reason, and one without a size.
    Cleanup::Item xcode = cleanupItem("derived", 12'884'901'888, true);
    xcode.title = "Xcode DerivedData";
    xcode.titleRu = "Xcode DerivedData";
    xcode.after = "rebuilt by the next build";
    xcode.afterRu = "пересоберётся при следующей сборке";
    Cleanup::Item npm = cleanupItem("npm", 2'147'483'648, true);
    npm.title = "npm cache";
    npm.titleRu = "Кэш npm";
    Cleanup::Item gradle = cleanupItem("gradle", 5'368'709'120, false, std::string("Gradle is running"));
    gradle.title = "Gradle caches";
    gradle.titleRu = "Кэши Gradle";
    gradle.skippedRu = "запущен Gradle";
    Cleanup::Item installers = cleanupItem("installers", std::nullopt);
    installers.title = "Old installers";
    installers.titleRu = "Старые установщики";
    installers.after = "moved to the Trash";
    installers.afterRu = "уйдут в Корзину";
    return {xcode, npm, gradle, installers};
}

// Each language's render is made under the plain name and then renamed, so the plain
// render comes last.
TEST(CleanupView, Renders) {
    CleanupFixture fixture;
    struct Render {
        QString base;
        // Goes only into the file name; the language the view is given is in shown.
        QString language;  // empty: the plain name
        AppLanguage shown;
        bool asked;
    };
    const std::vector<Render> renders{{"cleanup", "en", AppLanguage::en, false},
                                      {"cleanup", "ru", AppLanguage::ru, false},
                                      {"cleanup", "he", AppLanguage::he, false},
                                      {"cleanup-ai", "", AppLanguage::ru, true},
                                      {"cleanup", "", AppLanguage::ru, false}};
    const QString folder = rendersFolder() + "/";
    for (const Render& r : renders) {
        CleanupModel model(fixture.backend());
        std::optional<CleanupSuggestion> asked;
        // These ids match demoItems(), and they are the two recommended items as well, so the
        // render with a proposal has the same ticks as those without.
        if (r.asked) asked = CleanupSuggestion::make("Сборке нужно 20 ГБ, а свободно 6 ГБ.", {"derived", "npm"});
        model.preview(demoItems(), asked);
        renderView(r.base, CleanupView::width, [&](QWidget& frame) {
            auto* v = new CleanupView(model, {}, {}, r.shown, &frame);
            return v;
        });
        if (r.language.isEmpty()) continue;
        for (const QString& appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
            const QString named = folder + r.base + "-" + appearance + "-" + r.language + ".png";
            // QFile::rename() does not overwrite, so a picture left by an earlier run would make
            // it fail.
            QFile::remove(named);
            EXPECT_TRUE(QFile::rename(folder + r.base + "-" + appearance + ".png", named)) << named.toStdString();
        }
    }
}

}  // namespace
}  // namespace cleanupViewTest
