// What the popover's process lists pick and say: this program never listed, user apps
// only on the load page, the owner's order on the apps page, the second figure of each
// order (known or not), paired machines' figures, long-CPU and running-AI rows.

#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Config/Classifier.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace processListsTest {
namespace {

// The bundle identifier and path follow from the name, so a test overrides only the mark it is
// about. The pid depends on the name's length alone: names of equal length share one, such as 1006
// for Other0 to Other9, and short names stay far from the 4242 of this program.
AppGroup app(const std::string& name, ProcessCategory category, double cpu, std::uint64_t memory) {
    AppGroup a;
    a.name = name;
    a.bundlePath = "/opt/" + name;
    a.bundleID = name;
    a.mainPid = 1000 + static_cast<int>(name.size());
    a.category = category;
    a.cpuPercent = cpu;
    a.memoryBytes = memory;
    return a;
}

std::vector<std::string> names(const std::vector<AppGroup>& apps) {
    std::vector<std::string> out;
    for (const AppGroup& a : apps) out.push_back(a.name);
    return out;
}

// Three independent marks of this program: its identifier, its pid and the path it is installed
// at.
const OwnProgram own{"tavrin-kelvane", 4242, std::string("/opt/tavrin-kelvane")};

}  // namespace

// Each of the three entries matches this program by one mark only, its other marks being different
// or empty, so a single match must be enough to drop it. Their loads are far above Editor's: an
// entry that slipped through would head the list.
TEST(ProcessLists, ThisProgramIsNeverListedWhateverItsLoad) {
    AppGroup byID = app("Kelvane", ProcessCategory::userApp, 900, 8ull << 30);
    byID.bundleID = "tavrin-kelvane";
    AppGroup byPid = app("Launcher", ProcessCategory::userApp, 800, 8ull << 30);
    byPid.bundleID.reset();
    byPid.mainPid = 4242;
    AppGroup byRoot = app("Image", ProcessCategory::userApp, 700, 8ull << 30);
    byRoot.bundleID.reset();
    byRoot.bundlePath = "/opt/tavrin-kelvane";
    const AppGroup editor = app("Editor", ProcessCategory::userApp, 1, 1 << 20);
    for (const HeavyProgramsLayout& layout : {loadPageLayout, appsPageLayout}) {
        EXPECT_EQ(names(heavyPrograms({byID, byPid, byRoot, editor}, layout, AppSort::cpu, own)),
                  std::vector<std::string>{"Editor"});
    }
}

TEST(ProcessLists, TheLoadPageShowsUserAppsByImpactTheAppsPageSixOfAnyKindInTheOwnersOrder) {
    std::vector<AppGroup> apps{app("Mail", ProcessCategory::userApp, 5, 100 << 20),
                               app("Browser", ProcessCategory::userApp, 40, 2ull << 30)};
    const ProcessCategory others[] = {ProcessCategory::system, ProcessCategory::aiAgent, ProcessCategory::aiInfra,
                                      ProcessCategory::aiTask};
    // Every one of these uses more CPU than Browser's 40, from 50 for Other0 to 59 for Other9, so
    // the load page can show Browser and Mail alone only by leaving out the other categories.
    for (int i = 0; i < 10; ++i) apps.push_back(app("Other" + std::to_string(i), others[i % 4], 50.0 + i, 1 << 20));

    // Sorted by impact whatever order is stored: the load page has no choice.
    EXPECT_EQ(names(heavyPrograms(apps, loadPageLayout, AppSort::name, own)), (std::vector<std::string>{"Browser", "Mail"}));
    // Ten programs other than user apps and two user apps compete for six places; by CPU the
    // places go to 59 down to 54, and Browser does not make it.
    const std::vector<AppGroup> page = heavyPrograms(apps, appsPageLayout, AppSort::cpu, own);
    EXPECT_EQ(names(page), (std::vector<std::string>{"Other9", "Other8", "Other7", "Other6", "Other5", "Other4"}));
    // Only the first name is compared, because the ten others tie at 1 MiB and their order among
    // themselves is not settled here.
    EXPECT_EQ(names(heavyPrograms(apps, appsPageLayout, AppSort::memory, own)).front(), "Browser");
    EXPECT_TRUE(heavyPrograms({}, appsPageLayout, AppSort::impact, own).empty());
}

// Orders without a figure of their own (impact, CPU, name) fall back to the memory figure. Sizes
// divide by 1024, so 1536 MiB reads as 1.5 ГБ. A missing figure must not look like zero: real
// memory and disk show a dash, private memory an ellipsis.
TEST(ProcessLists, EachOrderShowsItsFigureAndSaysWhenItIsUnknown) {
    AppGroup known = app("Known", ProcessCategory::userApp, 12.4, 1536ull << 20);
    known.realBytes = 900ull << 20;
    known.privateBytes = 300ull << 20;
    known.diskPerSec = 2.5 * 1048576;
    const AppGroup bare = app("Bare", ProcessCategory::userApp, 0.4, 512ull << 20);
    const struct {
        AppSort sort;
        const char* known;
        const char* bare;
    } cases[] = {
        {AppSort::impact, "1.5 ГБ", "512 МБ"}, {AppSort::cpu, "1.5 ГБ", "512 МБ"},
        {AppSort::memory, "1.5 ГБ", "512 МБ"}, {AppSort::name, "1.5 ГБ", "512 МБ"},
        {AppSort::real, "900 МБ", "—"},        {AppSort::privateMemory, "300 МБ", "…"},
        {AppSort::disk, "2.5 МБ/с", "—"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(appSortTitle(c.sort));
        EXPECT_EQ(appSortFigure(known, c.sort), c.known);
        EXPECT_EQ(appSortFigure(bare, c.sort), c.bare);
    }
    EXPECT_EQ(heavyProgramFigures(known, AppSort::real), "12%  900 МБ");
    // A CPU share that is not a number becomes a dash, and the memory beside it is still shown.
    AppGroup broken = known;
    broken.cpuPercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(heavyProgramFigures(broken, AppSort::memory), "—%  1.5 ГБ");
}

// The units differ from a local app's: memory comes in megabytes and disk in kilobytes per second,
// so 2560 has to be divided by 1024 to give 2.5 МБ/с. A negative figure is treated as unknown and
// shows a dash.
TEST(ProcessLists, APairedMachinesAppShowsTheSameFiguresFromMegabytes) {
    RemoteApp full;
    full.memoryMB = 1536;
    full.realMB = 900;
    full.privateMB = 300;
    full.diskKBps = 2560;
    RemoteApp bare;
    bare.memoryMB = 512;
    const struct {
        AppSort sort;
        const char* full;
        const char* bare;
    } cases[] = {
        {AppSort::memory, "1.5 ГБ", "512 МБ"}, {AppSort::real, "900 МБ", "—"},
        {AppSort::privateMemory, "300 МБ", "…"}, {AppSort::disk, "2.5 МБ/с", "—"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(appSortTitle(c.sort));
        EXPECT_EQ(remoteAppFigure(full, c.sort), c.full);
        EXPECT_EQ(remoteAppFigure(bare, c.sort), c.bare);
    }
    RemoteApp negative;
    negative.memoryMB = -5;
    EXPECT_EQ(remoteAppFigure(negative, AppSort::impact), "—");
    negative.realMB = -1;
    EXPECT_EQ(remoteAppFigure(negative, AppSort::real), "—");
}

TEST(ProcessLists, TheSortTitlesAndTheStoredOrder) {
    const std::vector<std::pair<AppSort, const char*>> titles{
        {AppSort::impact, "Нагрузка"}, {AppSort::cpu, "Процессор"},           {AppSort::memory, "Память"},
        {AppSort::real, "Реальная память"}, {AppSort::privateMemory, "Собственная память"},
        {AppSort::disk, "Диск"},       {AppSort::name, "Имя"}};
    for (const auto& [sort, title] : titles) EXPECT_EQ(appSortTitle(sort), title);

    // This has to come before the first store, since it checks the answer when nothing has been
    // saved.
    EXPECT_EQ(storedAppSort(), AppSort::impact);  // unset
    ASSERT_TRUE(storeAppSort(AppSort::privateMemory));
    EXPECT_EQ(storedAppSort(), AppSort::privateMemory);
    ASSERT_TRUE(UserDefaults::open("com.plorva.TavrinVantor"));
    // The stored word is private, not the enumerator's name, so renaming the enumerator must leave
    // this word alone or saved choices are lost. A word that matches no order, as below, reads as
    // impact.
    EXPECT_EQ(UserDefaults::open("com.plorva.TavrinVantor")->text("appSort"), "private");
    UserDefaults::open("com.plorva.TavrinVantor")->set("appSort", std::string("loudness"));
    EXPECT_EQ(storedAppSort(), AppSort::impact);
}

TEST(ProcessLists, TheSimulatorAppsButtonShutsTheSimulatorsDown) {
    AppGroup simulator = app("Simulator", ProcessCategory::userApp, 30, 1 << 30);
    simulator.bundlePath = std::string(Classifier::simulatorApp);
    EXPECT_EQ(quitButtonTitle(simulator), "Выключить симуляторы");
    // The path is compared as exact text: one trailing slash is enough to make this an ordinary
    // app again.
    simulator.bundlePath += "/";
    EXPECT_EQ(quitButtonTitle(simulator), "Закрыть");
}

// The average is cut, not rounded, so 57.9 reads as 57%. A row is named after its owning app,
// except that an AI task keeps its own process name even when an app is known.
TEST(ProcessLists, LongCPURowsNameTheAppAndCutTheAverage) {
    LongCPUProcess helper{4, "helper", ProcessCategory::userApp, std::string("Editor"), std::nullopt, false, 57.9, 12};
    EXPECT_EQ(longCPUName(helper), "Editor");
    EXPECT_EQ(longCPUFigures(helper), "57% · 12 мин");
    LongCPUProcess task = helper;
    task.category = ProcessCategory::aiTask;
    EXPECT_EQ(longCPUName(task), "helper");
    task.averageCPU = std::numeric_limits<double>::infinity();
    EXPECT_EQ(longCPUFigures(task), "—% · 12 мин");

    EXPECT_TRUE(longCPURows(std::nullopt).empty());
    std::vector<LongCPUProcess> six(6, helper);
    // Numbering the pids shows which rows survive the limit of four: the first ones, 0 to 3, in
    // the order given.
    for (int i = 0; i < 6; ++i) six[static_cast<std::size_t>(i)].pid = i;
    const std::vector<LongCPUProcess> rows = longCPURows(six);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.back().pid, 3);
}

// Either limit is enough, and both include their own value. Pid 1 passes on memory alone and pid 2
// fails by one byte; pid 3 passes on CPU alone and pid 4 fails at 0.99. The limit counts decimal
// bytes while the figure divides by 1048576, so 100,000,000 bytes show as 95 МБ.
TEST(ProcessLists, RunningAIProcessesNeedOnePercentOrAHundredMillionBytes) {
    const auto task = [](std::int32_t pid, double cpu, std::uint64_t memory) {
        ProcessSample p;
        p.pid = pid;
        p.name = "node";
        p.arguments = "node build.js";
        p.cpuPercent = cpu;
        p.memoryBytes = memory;
        return p;
    };
    const std::vector<ProcessSample> rows =
        runningAIRows({task(1, 0.5, 100'000'000), task(2, 0.5, 99'999'999), task(3, 1.0, 0), task(4, 0.99, 0)});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pid, 1);
    EXPECT_EQ(rows[1].pid, 3);
    EXPECT_EQ(runningAIFigures(rows[0]), "0%  95 МБ");
    EXPECT_EQ(runningAIHelp(rows[0]), "pid 1 · node build.js");
    // Nine rows with the same pid still fill all six places: the list is cut to length without
    // merging repeats.
    EXPECT_EQ(runningAIRows(std::vector<ProcessSample>(9, task(5, 50, 0))).size(), 6u);
}

}  // namespace processListsTest
