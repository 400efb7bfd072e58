// Quit suggestions from the owner's side: the application's own proposals and their
// timing, expiry, the panel's answers on real apps (one quits on SIGTERM, one ignores
// it), ignored quits and force quits, answers from the paired phone, and requests that
// name processes no answer may touch.

#include "SuggestionScene.hpp"
#include "TestApps.hpp"

#include "VantorCore/Store/RequestFolders.hpp"
#include "ChildProcess.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <unistd.h>

namespace quitSuggestionsTest {
namespace {

AppGroup candidate(int n) {
    AppGroup app;
    app.name = "App" + std::to_string(n);
    app.bundlePath = "/opt/app" + std::to_string(n);
    app.bundleID = "app" + std::to_string(n);
    app.mainPid = 0;
    app.cpuPercent = 10.0 * n;
    app.memoryBytes = std::uint64_t(n) << 30;
    return app;
}

VantorSnapshot loaded(LoadLevel level, int candidates = 6) {
    VantorSnapshot s;
    s.assessment.level = level;
    s.assessment.reasons = {"CPU 95%"};
    s.assessment.reasonsRu = {"процессор 95%"};
    s.metrics.cpu.usage = 0.95;
    s.metrics.volumes = {SystemMetrics::Volume{"/", "root", 500LL << 30, 200LL << 30}};
    for (int n = 1; n <= candidates; ++n) s.assessment.quitCandidates.push_back(candidate(n));
    return s;
}

QuitSuggestion::Item itemOf(const TestApp& app) {
    return {app.name(), app.root(), app.id(), static_cast<std::int32_t>(app.pid()), 12, 300u << 20};
}

std::vector<std::string> namesOf(const std::vector<QuitSuggestion::Item>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.name);
    return names;
}

TEST(QuitSuggestions, TheApplicationProposesAfterThirtySecondsOfOverloadAndNotAgainForTenMinutes) {
    SuggestionScene scene;
    // A full disk alone: overloaded, but the processor is half idle and memory is fine.
    VantorSnapshot disk = loaded(LoadLevel::overloaded);
    disk.metrics.cpu.usage = 0.5;
    disk.metrics.volumes[0].freeBytes = 1LL << 30;
    scene.setSample(disk);
    ASSERT_TRUE(scene.pass());
    scene.advance(40);
    ASSERT_TRUE(scene.pass());
    EXPECT_TRUE(VantorStore::pendingSuggestions().empty());
    EXPECT_FALSE(scene.monitor->suggestion());

    // Overloaded for 29 s, then 30 s (the disk timer did not count).
    const std::size_t soundsBefore = scene.sounds->played.size();  // the full disk's own
    const int beepsBefore = scene.beeps;
    scene.setSample(loaded(LoadLevel::overloaded));
    ASSERT_TRUE(scene.pass());
    scene.advance(29);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.monitor->suggestion());
    scene.advance(1);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.monitor->suggestion());
    const QuitSuggestion first = *scene.monitor->suggestion();
    EXPECT_EQ(first.source, "vantor");
    EXPECT_EQ(namesOf(first.items), (std::vector<std::string>{"App1", "App2", "App3", "App4"}));
    EXPECT_EQ(first.reason.rfind("Мак перегружен уже 30 с: ", 0), 0u) << first.reason;
    EXPECT_TRUE(scene.panelShown());
    // The sound of a new suggestion: the desktop's "Tink", as the other proposals', not a beep.
    EXPECT_EQ(std::vector<std::string>(scene.sounds->played.begin() + static_cast<std::ptrdiff_t>(soundsBefore),
                                       scene.sounds->played.end()),
              std::vector<std::string>{"Tink"});
    EXPECT_EQ(scene.beeps.load(), beepsBefore);

    // "Не сейчас": the four are kept for an hour; the next proposal waits ten minutes
    // and offers the two left.
    scene.monitor->suggestions().dismissSuggestion();
    EXPECT_FALSE(scene.panelShown());
    std::optional<QuitSuggestion> done = VantorStore::suggestion(first.id);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, "answered");
    EXPECT_EQ(done->kept, namesOf(first.items));
    EXPECT_TRUE(SuggestionScene::logged("declined").empty());  // not a line per app
    scene.advance(599);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.monitor->suggestion());
    scene.advance(2);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.monitor->suggestion());
    EXPECT_EQ(namesOf(scene.monitor->suggestion()->items), (std::vector<std::string>{"App5", "App6"}));
}

TEST(QuitSuggestions, OwnProposalsGoAfterThirtyCalmSecondsAgentsAfterFifteenMinutes) {
    SuggestionScene scene;
    scene.setSample(loaded(LoadLevel::overloaded));
    ASSERT_TRUE(scene.pass());
    scene.advance(30);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.monitor->suggestion());
    const std::string own = scene.monitor->suggestion()->id;

    // An agent's request waits behind it; one already too old is never shown.
    QuitSuggestion stale = QuitSuggestion::make("ai", "", {{"Old", "/opt/old", std::nullopt, 0, 1, 1}});
    stale.created = scene.now() - std::chrono::seconds(901);
    VantorStore::addSuggestion(stale);
    QuitSuggestion agents = QuitSuggestion::make("ai", "сборка", {{"Editor", "/opt/editor", std::nullopt, 0, 1, 1}});
    agents.created = scene.now() + std::chrono::seconds(1);
    VantorStore::addSuggestion(agents);

    scene.setSample(loaded(LoadLevel::busy));
    ASSERT_TRUE(scene.pass());
    scene.advance(29);
    ASSERT_TRUE(scene.pass());
    EXPECT_EQ(scene.monitor->suggestion()->id, own);
    scene.advance(1);
    ASSERT_TRUE(scene.pass());
    EXPECT_EQ(VantorStore::suggestion(own)->status, "expired");
    EXPECT_EQ(VantorStore::suggestion(stale.id)->status, "expired");
    ASSERT_TRUE(scene.monitor->suggestion());
    EXPECT_EQ(scene.monitor->suggestion()->id, agents.id);  // shown in the same pass

    // Calm does not take an agent's request back; its age does.
    scene.advance(869);
    ASSERT_TRUE(scene.pass());
    EXPECT_EQ(scene.monitor->suggestion()->id, agents.id);
    scene.advance(2);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.monitor->suggestion());
    EXPECT_FALSE(scene.panelShown());
    EXPECT_EQ(VantorStore::suggestion(agents.id)->status, "expired");
}

TEST(QuitSuggestions, ThePanelQuitsAnAppAndForcesOneThatIgnoredItsQuit) {
    TestApp writer("Writer");
    TestApp stubborn("Stubborn", TestApp::Kind::ignoresTerm);
    SuggestionScene scene;
    const QuitSuggestion asked = QuitSuggestion::make("ai", "Сборка идёт", {itemOf(writer), itemOf(stubborn)});
    VantorStore::addSuggestion(asked);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.panelShown());
    EXPECT_TRUE(scene.texts().contains("ИИ просит освободить ресурсы"));

    QAbstractButton* quitWriter = scene.button("Закрыть", "Writer");
    ASSERT_TRUE(quitWriter);
    quitWriter->click();
    ASSERT_TRUE(pumpUntil([&] { return !writer.running(); }));
    EXPECT_EQ(writer.reap(), 128 + SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return scene.texts().contains("закрыта"); }));
    std::vector<VantorStore::Action> quits = SuggestionScene::logged("quit_app");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].actor, "owner");
    EXPECT_EQ(quits[0].pid, writer.pid());
    EXPECT_EQ(quits[0].name, "Writer");
    EXPECT_EQ(quits[0].detail, "Сборка идёт");
    // The record stays pending with the answer so far; the tool reads it as is.
    std::optional<QuitSuggestion> record = VantorStore::suggestion(asked.id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, "pending");
    EXPECT_EQ(record->quit, std::vector<std::string>{"Writer"});

    const int beepsBefore = scene.beeps;
    QAbstractButton* quitStubborn = scene.button("Закрыть", "Stubborn");
    ASSERT_TRUE(quitStubborn);
    quitStubborn->click();
    ASSERT_TRUE(pumpUntil([&] { return !scene.monitor->suggestion(); }));
    record = VantorStore::suggestion(asked.id);
    EXPECT_EQ(record->status, "answered");
    EXPECT_EQ(record->quit, (std::vector<std::string>{"Writer", "Stubborn"}));
    EXPECT_TRUE(record->kept.empty());
    EXPECT_FALSE(scene.panelShown());

    // Still running, but its six seconds are not up.
    pumpUntil([] { return false; }, 0.6);
    EXPECT_TRUE(stubborn.running());
    EXPECT_TRUE(SuggestionScene::logged("quit_ignored").empty());
    scene.advance(6);
    ASSERT_TRUE(pumpUntil([&] { return scene.monitor->ignoredQuit().has_value(); }));
    EXPECT_EQ(scene.beeps, beepsBefore + 1);
    std::vector<VantorStore::Action> ignored = SuggestionScene::logged("quit_ignored");
    ASSERT_EQ(ignored.size(), 1u);
    EXPECT_EQ(ignored[0].actor, "vantor");
    EXPECT_EQ(ignored[0].pid, stubborn.pid());
    EXPECT_EQ(ignored[0].detail, "Сборка идёт");
    EXPECT_EQ(scene.monitor->ignoredQuit()->name, "Stubborn");

    scene.monitor->quits().forceQuitIgnored();
    EXPECT_FALSE(scene.monitor->ignoredQuit());
    EXPECT_EQ(stubborn.reap(), 128 + SIGKILL);
    quits = SuggestionScene::logged("quit_app");
    ASSERT_EQ(quits.size(), 3u);
    EXPECT_EQ(quits[0].detail, "force · Сборка идёт");
    EXPECT_EQ(quits[0].pid, stubborn.pid());
    EXPECT_TRUE(SuggestionScene::logged("quit_refused").empty());
}

TEST(QuitSuggestions, KeepingAndNotNowLeaveAppsAloneForAnHour) {
    TestApp kept("Kept");
    TestApp later("Later");
    SuggestionScene scene;
    const QuitSuggestion asked = QuitSuggestion::make("ai", "", {itemOf(kept), itemOf(later)});
    VantorStore::addSuggestion(asked);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.panelShown());

    scene.button("Оставить", "Kept")->click();
    ASSERT_TRUE(pumpUntil([&] { return scene.texts().contains("оставлена"); }));
    std::vector<VantorStore::Action> declined = SuggestionScene::logged("declined");
    ASSERT_EQ(declined.size(), 1u);
    EXPECT_EQ(declined[0].actor, "owner");
    EXPECT_EQ(declined[0].name, "Kept");
    EXPECT_EQ(declined[0].pid, kept.pid());

    scene.button("Не сейчас")->click();
    ASSERT_TRUE(pumpUntil([&] { return !scene.monitor->suggestion(); }));
    EXPECT_FALSE(scene.panelShown());
    std::optional<QuitSuggestion> record = VantorStore::suggestion(asked.id);
    EXPECT_EQ(record->status, "answered");
    EXPECT_EQ(record->kept, (std::vector<std::string>{"Kept", "Later"}));
    EXPECT_TRUE(record->answeredAt.has_value());
    EXPECT_EQ(SuggestionScene::logged("declined").size(), 1u);
    EXPECT_TRUE(kept.running());
    EXPECT_TRUE(later.running());

    const auto& until = scene.monitor->suggestions().dismissedUntil();
    for (const TestApp* app : {&kept, &later}) {
        ASSERT_TRUE(until.count(app->root())) << app->name();
        EXPECT_NEAR(Clock::secondsBetween(scene.now(), until.at(app->root())), 3600, 5);
    }
    // The application's own proposals pass both by for the hour.
    VantorSnapshot heavy = loaded(LoadLevel::overloaded, 0);
    for (const TestApp* app : {&kept, &later})
        heavy.assessment.quitCandidates.push_back(AppGroup(app->name(), app->root(), app->id(), app->pid(), 1, 50, 1u << 30,
                                                           ProcessCategory::userApp, std::nullopt, std::nullopt,
                                                           std::nullopt));
    scene.setSample(heavy);
    ASSERT_TRUE(scene.pass());
    scene.advance(3000);
    ASSERT_TRUE(scene.pass());
    EXPECT_FALSE(scene.monitor->suggestion());
    scene.advance(601);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.monitor->suggestion());
    EXPECT_EQ(namesOf(scene.monitor->suggestion()->items), (std::vector<std::string>{"Kept", "Later"}));
}

TEST(QuitSuggestions, ForgedTargetsAreNeitherSignalledNorLeftUnanswered) {
    TestApp writer("Writer");
    TestApp other("Other");
    SuggestionScene scene;
    const auto self = static_cast<std::int32_t>(::getpid());
    // What a forged request file may name: this program, init, another app's process
    // under this app's root, a root that is no app's.
    std::vector<QuitSuggestion::Item> items = {
        {"Self", writer.root(), std::nullopt, self, 1, 1},
        {"Init", writer.root(), std::nullopt, 1, 1, 1},
        {"Borrowed", writer.root(), std::nullopt, static_cast<std::int32_t>(other.pid()), 1, 1},
        {"System", "/usr", std::nullopt, static_cast<std::int32_t>(other.pid()), 1, 1},
    };
    const QuitSuggestion forged = QuitSuggestion::make("ai", "forged", items);
    VantorStore::addSuggestion(forged);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.monitor->suggestion());
    for (const QuitSuggestion::Item& item : items) scene.monitor->suggestions().acceptSuggestion(item);

    EXPECT_TRUE(writer.running());
    EXPECT_TRUE(other.running());
    std::vector<VantorStore::Action> refused = SuggestionScene::logged("quit_refused");
    ASSERT_EQ(refused.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"System", "is not an app's install folder"},
        {"Borrowed", "outside " + writer.root()},
        {"Init", "pid 1 is never signalled"},
        {"Self", "is Tavrin Kelvane itself"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(refused[i].actor, "vantor");
        EXPECT_EQ(refused[i].name, expected[i].first);
        EXPECT_NE(refused[i].detail.find(expected[i].second), std::string::npos) << refused[i].detail;
    }
    // The owner's answers are recorded all the same.
    EXPECT_EQ(SuggestionScene::logged("quit_app").size(), 4u);
    std::optional<QuitSuggestion> record = VantorStore::suggestion(forged.id);
    EXPECT_EQ(record->status, "answered");
    EXPECT_EQ(record->quit, namesOf(items));
    EXPECT_FALSE(scene.monitor->ignoredQuit());
}

TEST(QuitSuggestions, PhoneAnswersApplyToTheShownSuggestionWhileFresh) {
    TestApp writer("Writer");
    TestApp keeper("Keeper");
    SuggestionScene scene;
    const QuitSuggestion asked = QuitSuggestion::make("ai", "с телефона", {itemOf(writer), itemOf(keeper)});
    VantorStore::addSuggestion(asked);
    ASSERT_TRUE(scene.pass());
    ASSERT_TRUE(scene.monitor->suggestion());

    const auto file = VantorStore::remoteAnswersURL();
    // Too old, about another suggestion, about an app it does not list: dropped.
    VantorStore::addRemoteAnswer({asked.id, writer.root(), true, scene.now() - std::chrono::seconds(121)}, file);
    ASSERT_TRUE(scene.pass());
    VantorStore::addRemoteAnswer({"another", writer.root(), true, scene.now()}, file);
    VantorStore::addRemoteAnswer({asked.id, "/opt/unlisted", true, scene.now()}, file);
    ASSERT_TRUE(scene.pass());
    EXPECT_TRUE(writer.running());
    EXPECT_TRUE(scene.monitor->suggestion()->quit.empty());

    VantorStore::addRemoteAnswer({asked.id, writer.root(), true, scene.now()}, file);
    VantorStore::addRemoteAnswer({asked.id, keeper.root(), false, scene.now()}, file);
    ASSERT_TRUE(scene.pass());
    EXPECT_EQ(writer.reap(), 128 + SIGTERM);
    EXPECT_TRUE(keeper.running());
    std::optional<QuitSuggestion> record = VantorStore::suggestion(asked.id);
    EXPECT_EQ(record->status, "answered");
    EXPECT_EQ(record->quit, std::vector<std::string>{"Writer"});
    EXPECT_EQ(record->kept, std::vector<std::string>{"Keeper"});
    EXPECT_TRUE(scene.monitor->suggestions().dismissedUntil().count(keeper.root()));
}

TEST(QuitSuggestions, AnIgnoredQuitShowsUntilItsOwnProcessEnds) {
    TestApp first("First", TestApp::Kind::ignoresTerm);
    TestApp second("Second", TestApp::Kind::ignoresTerm);
    SuggestionScene scene;
    AppQuits& quits = scene.monitor->quits();
    quits.quitApp(first.name(), first.root(), first.id(), first.pid(), "Мои Mac", false);
    // A watch of a process that is not the one asked any more (its pid taken over).
    quits.watchQuit({"Reused", first.root(), std::nullopt, first.pid(), first.startTicks() + 1, ""});
    scene.advance(6);
    ASSERT_TRUE(pumpUntil([&] { return SuggestionScene::logged("quit_ignored").size() == 1; }));
    EXPECT_EQ(scene.monitor->ignoredQuit()->name, "First");
    quits.quitApp(second.name(), second.root(), second.id(), second.pid(), "Мои Mac", false);
    scene.advance(6);
    ASSERT_TRUE(pumpUntil([&] { return SuggestionScene::logged("quit_ignored").size() == 2; }));
    // The watches look in the order they began: "Reused" had its look before either.
    std::vector<std::string> noted;
    for (const VantorStore::Action& a : SuggestionScene::logged("quit_ignored")) noted.push_back(a.name);
    EXPECT_EQ(noted, (std::vector<std::string>{"Second", "First"}));  // never "Reused"
    ASSERT_TRUE(scene.monitor->ignoredQuit());
    EXPECT_EQ(scene.monitor->ignoredQuit()->name, "Second");  // the newer replaces the older

    // The banner's own check of the older one, every two seconds, finds it gone and
    // leaves the newer shown.
    ::kill(first.pid(), SIGKILL);
    first.reap();
    pumpUntil([] { return false; }, 2.5);
    ASSERT_TRUE(scene.monitor->ignoredQuit());
    EXPECT_EQ(scene.monitor->ignoredQuit()->name, "Second");

    ::kill(second.pid(), SIGKILL);
    second.reap();
    EXPECT_TRUE(pumpUntil([&] { return !scene.monitor->ignoredQuit(); }));
}

TEST(QuitSuggestions, AForcedQuitKillsTheAppAndASecondLaterEveryProcessOfItsRoot) {
    TestApp app("Heavy", TestApp::Kind::ignoresTerm);
    // A helper process of the same app, started from its root.
    const std::string script = "trap '' TERM; exec 3<>'" + app.root() + "/still'; read -r -u 3";
    ChildGuard helper = ::fork();
    if (helper == 0) {
        ::execl(app.program().c_str(), app.id().c_str(), "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    SuggestionScene scene;
    // The helper runs the app's program before the quit looks for the app's processes.
    ASSERT_TRUE(pumpUntil([&] {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(helper) + "/exe", error) == app.program();
    }));
    scene.monitor->quits().quitApp(app.name(), app.root(), app.id(), app.pid(), "Мои Mac", true);
    EXPECT_EQ(app.reap(), 128 + SIGKILL);
    int status = 0;
    ASSERT_TRUE(pumpUntil([&] { return ::waitpid(helper, &status, WNOHANG) == helper; }));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<VantorStore::Action> quits = SuggestionScene::logged("quit_app");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].detail, "force · Мои Mac");
    EXPECT_FALSE(scene.monitor->ignoredQuit());
}

}  // namespace
}  // namespace quitSuggestionsTest
