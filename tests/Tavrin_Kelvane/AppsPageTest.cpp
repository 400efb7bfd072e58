// The apps page and the heavy-programs block on screen: rows keyed by bundle path and
// refilled in place, the "ИИ" tag and the quit button by category, the owner's order
// chosen and stored, the load page's three user apps, the long-CPU and running-AI
// sections, the links, and the render build/tests/renders/popover-apps-<light|dark>.png.

#include "SuggestionScene.hpp"
#include "ViewRender.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Apps/AppsPage.hpp"
#include "Tavrin_Kelvane/Apps/HeavyProgramRow.hpp"
#include "Tavrin_Kelvane/Apps/HeavyProgramsBlock.hpp"

#include <QLabel>
#include "Tavrin_Kelvane/Apps/ProcessRows.hpp"
#include "Tavrin_Kelvane/SmallViews/Section.hpp"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace appsPageTest {
namespace {

// realBytes and privateBytes are left unset, so an app has no private figure unless the caller
// adds one. The path is "/opt/" plus the name, which is the key the tests pass to row().
AppGroup app(const std::string& name, ProcessCategory category, double cpu, std::uint64_t memory) {
    AppGroup a;
    a.name = name;
    a.bundlePath = "/opt/" + name;
    a.bundleID = name;
    a.mainPid = 0;
    a.processCount = 3;
    a.category = category;
    a.cpuPercent = cpu;
    a.memoryBytes = memory;
    return a;
}

VantorSnapshot busy() {
    VantorSnapshot s;
    AppGroup browser = app("Firefox", ProcessCategory::userApp, 38.2, 3ull << 30);
    // Differs from the 3 GiB of memoryBytes on purpose of the check: a row that took its figure
    // from the wrong field would show 2.0 instead of 3.0.
    browser.realBytes = 2ull << 30;
    browser.privateBytes = 1400ull << 20;
    browser.diskPerSec = 300 * 1024;
    AppGroup editor = app("Code", ProcessCategory::userApp, 12.5, 1800ull << 20);
    editor.privateBytes = 900ull << 20;
    s.apps = {browser, editor, app("Claude", ProcessCategory::aiAgent, 25, 900ull << 20),
              app("Ollama", ProcessCategory::aiInfra, 60, 6ull << 30), app("Xorg", ProcessCategory::system, 4, 200ull << 20),
              app("Tavrin Kelvane", ProcessCategory::userApp, 99, 8ull << 30)};
    // At 99% and 8 GiB this entry leads the snapshot in both CPU and memory, yet no expected list
    // holds it: the program's own group is left out.
    s.apps.back().bundleID = "tavrin-kelvane";
    // The two entries differ in the optional app name. The first has none and is shown by its
    // process name, cc1plus; the second is shown as "Firefox" and not as the process "firefox".
    s.longCPU = std::vector<LongCPUProcess>{
        {4101, "cc1plus", ProcessCategory::aiTask, std::nullopt, 4000, false, 97.8, 14},
        {2200, "firefox", ProcessCategory::userApp, std::string("Firefox"), std::nullopt, false, 57.9, 31}};
    ProcessSample build;
    build.pid = 4100;
    build.name = "ninja";
    build.arguments = "ninja -C build -j8";
    build.cpuPercent = 3.2;
    build.memoryBytes = 48ull << 20;
    // A copy of build, so whatever is not overwritten below, the category included, is the same in
    // all three tasks. Only CPU and memory can then decide which of them is listed.
    ProcessSample node = build;
    node.pid = 4200;
    node.name = "node";
    node.arguments = "node server.js";
    node.cpuPercent = 0.2;
    node.memoryBytes = 350ull << 20;
    ProcessSample idle = build;
    // 0.1% and 2 MiB are too little for a row. node has hardly more CPU at 0.2% but is listed for
    // its 350 MiB, so either figure alone can earn a place.
    idle.pid = 4300;
    idle.cpuPercent = 0.1;
    idle.memoryBytes = 2 << 20;
    s.aiTasks = {build, node, idle};
    return s;
}

// Gives a vector in row order, not a set, so that comparing it checks the sorting as well as the
// filtering.
std::vector<std::string> shownNames(const HeavyProgramsBlock& block) {
    std::vector<std::string> out;
    for (HeavyProgramRow* row : block.rows()) out.push_back(row->app().name);
    return out;
}

}  // namespace

TEST(AppsPage, TheAppsPageListsAnyKindTagsAgentsAndOffersQuitForUserAppsOnly) {
    SuggestionScene scene;
    scene.setSample(busy());
    ASSERT_TRUE(scene.pass());
    HeavyProgramsBlock block(*scene.monitor, appsPageLayout);
    // The default order is not CPU alone: Claude at 25% stands after Code at 12.5%, which holds
    // twice the memory (1800 against 900 MiB).
    EXPECT_EQ(shownNames(block), (std::vector<std::string>{"Ollama", "Firefox", "Code", "Claude", "Xorg"}));
    HeavyProgramRow* claude = block.row("/opt/Claude");
    ASSERT_TRUE(claude);
    EXPECT_TRUE(claude->tagged());
    EXPECT_FALSE(claude->quitButton());
    EXPECT_FALSE(block.row("/opt/Ollama")->quitButton());
    HeavyProgramRow* firefox = block.row("/opt/Firefox");
    EXPECT_FALSE(firefox->tagged());
    ASSERT_TRUE(firefox->quitButton());
    EXPECT_EQ(firefox->quitButton()->accessibleName(), "Закрыть: Firefox");
    // 38.2 is shown without its fraction, and the 3 GiB come from memoryBytes, which is the figure
    // while the order is by load.
    EXPECT_EQ(firefox->figures(), "38%  3.0 ГБ");

    // The owner's order: stored at once, the rows re-sorted and kept.
    ASSERT_TRUE(block.sortChoice());
    EXPECT_EQ(block.sortChoice()->text(), "Нагрузка");
    EXPECT_EQ(block.sortChoice()->accessibleName(), "Сортировка");
    QList<QAction*> entries = block.sortChoice()->menu()->actions();
    // Must stay an ASSERT: the entry is picked by index below, and a shorter menu would be read
    // past its end. A new or moved entry means that the index has to be checked too.
    ASSERT_EQ(entries.size(), 7);
    entries[4]->trigger();  // "Собственная память"
    EXPECT_EQ(block.sort(), AppSort::privateMemory);
    EXPECT_EQ(UserDefaults::open("com.plorva.TavrinVantor")->text("appSort"), "private");
    // Firefox (1400 MiB) and Code (900 MiB) have a private figure and come first. The three
    // without one follow in the order they had before, not in snapshot order, where Claude
    // precedes Ollama.
    EXPECT_EQ(shownNames(block), (std::vector<std::string>{"Firefox", "Code", "Ollama", "Claude", "Xorg"}));
    // The same pointer: sorting moves the row widget and does not rebuild it, which also keeps
    // `firefox` valid for the next check.
    EXPECT_EQ(block.row("/opt/Firefox"), firefox);
    // The figure follows the chosen order: 1400 MiB / 1024 = 1.37, shown as 1.4.
    EXPECT_EQ(firefox->figures(), "38%  1.4 ГБ");
    // A missing private figure is shown as "…", not as zero and not as the 6 GiB of memoryBytes.
    EXPECT_EQ(block.row("/opt/Ollama")->figures(), "60%  …");

    // A new block reads the stored order.
    HeavyProgramsBlock again(*scene.monitor, appsPageLayout);
    EXPECT_EQ(again.sortChoice()->text(), "Собственная память");
}

TEST(AppsPage, TheLoadPageShowsTheThreeHeaviestUserAppsAndNothingWithoutThem) {
    SuggestionScene scene;
    // Stored before the block is built. By name Code would precede Firefox, so the order expected
    // below shows that the load page does not follow the owner's choice.
    UserDefaults::open("com.plorva.TavrinVantor")->set("appSort", std::string("name"));
    scene.setSample(busy());
    ASSERT_TRUE(scene.pass());
    HeavyProgramsBlock block(*scene.monitor, loadPageLayout);
    block.setAttribute(Qt::WA_DontShowOnScreen);
    block.show();
    EXPECT_FALSE(block.sortChoice());
    // Only two rows although there is room for three: the agent, the AI service and the system
    // process are no user apps, and the third user app is the program itself.
    EXPECT_EQ(shownNames(block), (std::vector<std::string>{"Firefox", "Code"}));

    VantorSnapshot calm = busy();
    // Drops Firefox and Code, which relies on busy() putting them first. What is left has no user
    // app but the program itself.
    calm.apps.erase(calm.apps.begin(), calm.apps.begin() + 2);
    scene.setSample(calm);
    ASSERT_TRUE(scene.pass());
    EXPECT_TRUE(block.rows().empty());
    // Without rows the block must take up practically no height, or the load page would keep a gap
    // in its place.
    EXPECT_LT(block.sizeHint().height(), 4);
    EXPECT_FALSE(block.emptyLine());
}

TEST(AppsPage, TheProgramsPageSaysSoWhenNoAppIsHeavy) {
    SuggestionScene scene;
    VantorSnapshot calm = busy();
    calm.apps.clear();
    scene.setSample(calm);
    ASSERT_TRUE(scene.pass());
    HeavyProgramsBlock block(*scene.monitor, appsPageLayout);
    // isVisible() is true only for a widget whose parents are shown as well, so the block has to
    // be shown; the attribute keeps it off the real screen.
    block.setAttribute(Qt::WA_DontShowOnScreen);
    block.show();
    EXPECT_TRUE(block.rows().empty());
    ASSERT_TRUE(block.emptyLine());
    EXPECT_TRUE(block.emptyLine()->isVisible());
    EXPECT_EQ(block.emptyLine()->text(), QStringLiteral("Сейчас ни одна программа не нагружает Mac"));

    scene.setSample(busy());
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(block.rows().empty());
    // The line is hidden and not deleted, so emptyLine() can still be called through here.
    EXPECT_FALSE(block.emptyLine()->isVisible());
}

TEST(AppsPage, TheSectionsShowTheirRowsAndGoWhenEmpty) {
    SuggestionScene scene;
    scene.setSample(busy());
    ASSERT_TRUE(scene.pass());
    AppsPage page(*scene.monitor);
    ASSERT_TRUE(page.longCPUSection());
    EXPECT_EQ(page.longCPUSection()->title(), "Долго грузят процессор");
    ASSERT_EQ(page.longCPURows().size(), 2u);
    LongCPURow* compiler = page.longCPURows()[0];
    EXPECT_EQ(compiler->name(), "cc1plus");
    EXPECT_TRUE(compiler->tagged());
    // The fraction is cut off, not rounded: 97.8 gives 97, where rounding would give 98.
    EXPECT_EQ(compiler->figures(), "97% · 14 мин");
    ASSERT_TRUE(compiler->stopButton());
    EXPECT_EQ(compiler->stopButton()->accessibleName(), "Остановить: cc1plus");
    LongCPURow* firefox = page.longCPURows()[1];
    EXPECT_EQ(firefox->name(), "Firefox");
    EXPECT_FALSE(firefox->tagged());
    // A user's app gets no stop button in this section; the AI task above it does.
    EXPECT_FALSE(firefox->stopButton());

    ASSERT_TRUE(page.runningAISection());
    EXPECT_EQ(page.runningAISection()->title(), "Запущено ИИ (ИИ может остановить сам)");
    // Three tasks went in and two come out: idle is missing.
    ASSERT_EQ(page.runningAIRows().size(), 2u);
    EXPECT_EQ(page.runningAIRows()[0]->figures(), "3%  48 МБ");
    EXPECT_EQ(page.runningAIRows()[1]->figures(), "0%  350 МБ");
    EXPECT_EQ(page.uninstallLink()->text(), "Удалить программу…");
    EXPECT_EQ(page.updatesLink()->text(), "Обновления программ…");

    VantorSnapshot quiet = busy();
    quiet.longCPU.reset();
    quiet.aiTasks.resize(1);
    // build alone remains, with 48 MiB. At 3.2% it had a row above; at 0.9% it has none, so its
    // memory is not enough by itself and the whole section goes.
    quiet.aiTasks[0].cpuPercent = 0.9;
    // Handed straight to the page, without a monitor pass. Section pointers taken earlier must not
    // be used after it, since both accessors now return null.
    page.setSnapshot(quiet);
    EXPECT_FALSE(page.longCPUSection());
    EXPECT_FALSE(page.runningAISection());
}

TEST(AppsPage, Renders) {
    SuggestionScene scene;
    scene.setSample(busy());
    ASSERT_TRUE(scene.pass());
    renderView("popover-apps", 340, [&](QWidget& frame) { return new AppsPage(*scene.monitor, &frame); });
}

}  // namespace appsPageTest
