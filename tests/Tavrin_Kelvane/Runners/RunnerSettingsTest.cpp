// Guest jobs in the application: the availability words, the sending side in the settings
// (the switch, the chosen Macs and their status, the host started only with a Mac to send
// to and never on the GUI thread), the lending options under a Mac's row, "Освободить
// Mac" in the queue section, and the render runners-settings-<light|dark>.png.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/Access/AccessProbes.hpp"
#include "QueueLockHolder.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"
#include "Tavrin_Kelvane/QueueScene.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Access/DeviceRow.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Options/CeilingEditor.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Options/OptionPicker.hpp"
#include "Tavrin_Kelvane/Queue/QueueControls.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Runners/FreeMacButton.hpp"
#include "Tavrin_Kelvane/Runners/RunnerDeviceOptions.hpp"
#include "Tavrin_Kelvane/Runners/RunnerTexts.hpp"
#include "Tavrin_Kelvane/Runners/RunnersSettingsView.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// Drives the real settings views and the queue section through clicks and setters, then reads the
// result back from the stored configuration, the queue and real processes, not only from the
// widgets. Input reaches a view through the same stores: paired Macs in the defaults, the runner
// choice and offers in their files. Work that ends on another thread or at a later tick is waited
// for with pumpUntil, which keeps the event loop turning. The remote folder override and the
// demonstration data are shared by the whole process, so a test that sets them must clear them
// again.
extern char** environ;

namespace runnerSettingsTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Paired = Remote::MacPeer::Paired;

// A fixed moment, so an offer's age is exactly what a case subtracts from it and does not depend
// on when the tests run.
const Date noon = Clock::fromSecondsSince1970(1'790'000'000);

// The id doubles as the name. Without a ceiling the offer carries no memory figure at all, which
// is not the same as a ceiling of 0.
RunnerOffer offer(const std::string& id, Date seen, bool free, std::optional<std::string> reason = std::nullopt,
                  std::optional<std::int64_t> ceiling = std::nullopt) {
    RunnerOffer o;
    o.id = id;
    o.name = id;
    o.free = free;
    o.seen = seen;
    o.reason = std::move(reason);
    o.guestCeilingMB = ceiling;
    return o;
}

TEST(RunnerTexts, AvailabilityWordsAndTheStatusLine) {
    // Age outranks the other fields: at 45.5 s an offer marked free still reads "нет связи". Below
    // that a given reason decides the word, even "free" against a false flag, and a reason with no
    // word of its own, such as "sleeping", falls back to "проверяется…".
    const struct {
        double age;
        bool free;
        std::optional<std::string> reason;
        const char* word;
    } cases[] = {
        {45.0, true, std::nullopt, "свободен"},  // exactly 45 s: still by its fields
        {45.5, true, std::nullopt, "нет связи"},
        {0, false, std::nullopt, "проверяется…"},
        {0, false, std::string(RunnerOffer::noLink), "нет связи"},
        {0, false, "inUse", "вы за ним"},
        {0, false, "onBattery", "на батарее"},
        {0, false, "lidClosed", "крышка закрыта"},
        {0, false, "call", "звонок или видео"},
        {0, false, "hot", "горячий"},
        {0, false, "memory", "мало памяти"},
        {0, false, "ownWork", "занят своей работой"},
        {0, false, "busy", "занят своей работой"},
        {0, false, "off", "ridero RE выключены на нём"},
        {0, false, "free", "свободен"},
        {0, false, "sleeping", "проверяется…"},
    };
    for (const auto& c : cases) {
        // Age goes in as whole milliseconds, 45.5 becoming 45500, so the half second past the
        // limit is not lost.
        const RunnerOffer o = offer("m", noon - std::chrono::milliseconds(static_cast<int>(c.age * 1000)), c.free, c.reason);
        EXPECT_EQ(RunnerTexts::availabilityWord(o, noon), QString::fromUtf8(c.word)) << c.age << ' ' << c.reason.value_or("-");
    }

    // The ceiling is stored in MB and shown in GB: 6144 / 1024 = 6. The stale offer "b" keeps its
    // ceiling in the line, "c" with a ceiling of 0 shows the word alone, and an id with no offer
    // reads as still being checked.
    const std::vector<RunnerOffer> offers{offer("a", noon, true, std::nullopt, 6144), offer("b", noon - 60s, true, std::nullopt, 6144),
                                          offer("c", noon, false, "hot", 0)};
    EXPECT_EQ(RunnerTexts::status(offers, "a", noon), "свободен · до 6 ГБ на задачу");
    EXPECT_EQ(RunnerTexts::status(offers, "b", noon), "нет связи · до 6 ГБ на задачу");
    EXPECT_EQ(RunnerTexts::status(offers, "c", noon), "горячий");
    EXPECT_EQ(RunnerTexts::status(offers, "x", noon), "проверяется…");
    // Without a time every offer counts as fresh.
    EXPECT_EQ(RunnerTexts::status(offers, "b", std::nullopt), "свободен · до 6 ГБ на задачу");
}

// The key is one byte repeated 32 times, a different byte for each Mac, so a test can tell whose
// key was saved.
Paired mac(const std::string& id, const std::string& name, char keyByte) { return Paired{id, name, std::string(32, keyByte)}; }

// Replaces the whole paired list. A failed ASSERT in here leaves only this helper, not the test
// that called it, though the test is still marked as failed.
void storePaired(const std::vector<Paired>& macs) {
    std::optional<UserDefaults> store = UserDefaults::open(QueueGuardSettings::suite);
    ASSERT_TRUE(store);
    store->set(MyMacs::key, DefaultsData{Json::toJson(macs, Json::Form::wire).value_or("[]")});
}

// Loads the file anew at each call and keeps its order and any duplicates, so a test sees what was
// saved and not what the view remembers.
std::vector<std::string> chosenIDs() {
    std::vector<std::string> ids;
    for (const RunnerTarget& target : RunnersConfig::load().runners) ids.push_back(target.macID);
    return ids;
}

// A remote folder of the test's own; the host's stand-in notes each start.
class RunnersSettings : public ::testing::Test {
protected:
    // Must run before a view is built or a configuration saved, or the test would work on the
    // folder in use outside it. The folder is only named here; a test that writes into it directly
    // has to create it.
    void SetUp() override { RemoteIdentity::setFolderOverride(remote); }
    // The demonstration data is static and would otherwise carry over into the next test, whose
    // view would then show it and save nothing.
    void TearDown() override {
        RunnersSettingsView::demo.reset();
        RemoteIdentity::setFolderOverride(std::nullopt);
    }

    // Writes a shell script in the host's place: it adds a line to the starts file, then runs the
    // given body. The fixture puts no listener on the socket. The short time-out and the 50 ms
    // tick keep the waits brief. EXPECT is used because ASSERT needs a function that returns void.
    RunnersSettingsView::Options options(const std::string& body = "") {
        const fs::path tool = top / "tavvan";
        EXPECT_TRUE(Files::writeAtomically(tool, "#!/bin/sh\necho started >> '" + starts.string() + "'\n" + body, 0700));
        RunnersSettingsView::Options o;
        o.tool = tool;
        o.socket = (top / "nobody.sock").string();
        o.startTimeout = 0.3;
        o.tick = 50ms;
        return o;
    }

    // Declared first because the two paths below are built from it, and members are initialised in
    // the order of their declaration.
    TestFolder top;
    fs::path remote = top / "remote";
    fs::path starts = top / "starts";
};

TEST_F(RunnersSettings, SendingOnSavesAndTheHostIsAskedOnlyOnceAMacIsChosen) {
    storePaired({mac("aaaa-1", "Mac mini", 'a'), mac("bbbb-2", "MacBook Pro", 'b')});
    RunnersSettingsView view(options());
    EXPECT_FALSE(view.toggle()->check()->isChecked());
    EXPECT_TRUE(view.toggle()->why()->isVisibleTo(&view));
    EXPECT_EQ(view.box("aaaa-1"), nullptr);  // the list only while sending is on

    // A click goes through the same signals as the owner's. The boxes are looked up again after
    // each step and not kept in pointers, since switching off takes them out of the view.
    view.toggle()->check()->box()->click();
    EXPECT_TRUE(RunnersConfig::load().enabled);
    EXPECT_FALSE(view.toggle()->why()->isVisibleTo(&view));
    EXPECT_EQ(view.hostStarts(), 0);  // no Mac to send to yet
    ASSERT_NE(view.box("aaaa-1"), nullptr);
    EXPECT_EQ(view.box("aaaa-1")->text(), "Mac mini");
    EXPECT_FALSE(view.box("aaaa-1")->isChecked());
    EXPECT_EQ(view.statusLine("aaaa-1"), nullptr);

    view.box("bbbb-2")->click();
    EXPECT_EQ(chosenIDs(), std::vector<std::string>{"bbbb-2"});
    EXPECT_EQ(RunnersConfig::load().runners[0].key.raw, std::string(32, 'b'));
    EXPECT_EQ(RunnersConfig::load().runners[0].name, "MacBook Pro");
    // The count rises within the click itself, while the script runs later; the starts file
    // further down shows that it really ran.
    EXPECT_EQ(view.hostStarts(), 1);
    ASSERT_NE(view.statusLine("bbbb-2"), nullptr);
    EXPECT_EQ(view.statusLine("bbbb-2")->text(), "проверяется…");
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(starts) && !view.starting(); }));

    // Off hides the list and keeps the choice; on again shows it.
    view.toggle()->check()->box()->click();
    EXPECT_FALSE(RunnersConfig::load().enabled);
    EXPECT_EQ(chosenIDs(), std::vector<std::string>{"bbbb-2"});
    EXPECT_EQ(view.box("bbbb-2"), nullptr);
    // The choice survived the switch-off, so switching on has a Mac to send to at once and starts
    // the host a second time without another box being clicked.
    view.toggle()->check()->box()->click();
    ASSERT_NE(view.box("bbbb-2"), nullptr);
    EXPECT_TRUE(view.box("bbbb-2")->isChecked());
    EXPECT_EQ(view.hostStarts(), 2);
}

TEST_F(RunnersSettings, AChosenMacEndsTheListOnceAndAnUnpairedOneStaysInTheFile) {
    const Paired a = mac("aaaa-1", "Mac mini", 'a');
    storePaired({a});
    RunnersConfig stored;
    stored.enabled = true;
    // The same Mac stands twice, around one that is no longer paired. Choosing it removes both
    // entries and adds one at the end: aaaa, gone, aaaa becomes gone, aaaa. The unpaired Mac has
    // no box, yet its entry must not be lost.
    stored.runners = {RunnerTarget{"aaaa-1", "Mac mini", {std::string(32, 'a')}, std::nullopt},
                      RunnerTarget{"gone-9", "Old iMac", {std::string(32, 'g')}, std::nullopt},
                      RunnerTarget{"aaaa-1", "Mac mini", {std::string(32, 'a')}, std::nullopt}};
    stored.save();
    RunnersSettingsView view(options());
    EXPECT_EQ(view.box("gone-9"), nullptr);
    view.setRunner(a, true);
    EXPECT_EQ(chosenIDs(), (std::vector<std::string>{"gone-9", "aaaa-1"}));
}

TEST_F(RunnersSettings, TheTickShowsAnotherWindowsChoiceAndTheOffers) {
    storePaired({mac("aaaa-1", "Mac mini", 'a'), mac("bbbb-2", "MacBook Pro", 'b')});
    RunnersSettingsView view(options());
    // Saved behind the view's back, as another window would do it; only the tick can bring it in.
    RunnersConfig other;
    other.enabled = true;
    other.runners = {RunnerTarget{"aaaa-1", "Mac mini", {std::string(32, 'a')}, std::nullopt}};
    other.save();
    // Stamped with the current time and not the fixed moment, to fall within the 45 s in which an
    // offer counts as fresh.
    JobQueue::saveRunners({offer("aaaa-1", Clock::now(), true, std::nullopt, 6144)});
    ASSERT_TRUE(pumpUntil([&] { return view.statusLine("aaaa-1") != nullptr; }));
    EXPECT_EQ(view.statusLine("aaaa-1")->text(), "свободен · до 6 ГБ на задачу");
    EXPECT_TRUE(view.toggle()->check()->isChecked());
    EXPECT_EQ(view.hostStarts(), 0);  // only the owner's choice starts the host

    // The configuration still names aaaa-1 as chosen; with nothing paired the view shows the empty
    // line all the same and no box.
    storePaired({});
    ASSERT_TRUE(pumpUntil([&] { return view.emptyLine()->isVisibleTo(&view); }));
    EXPECT_EQ(view.emptyLine()->text(), "Нет связанных Mac. Добавьте их в «Мои Mac».");
    EXPECT_EQ(view.box("aaaa-1"), nullptr);
}

TEST_F(RunnersSettings, TheDemonstrationWritesNothing) {
    // In order: sending on, the chosen ids, the paired Macs, the offers. Nothing is put in the
    // stores, so all the view shows comes from here.
    RunnersSettingsView::demo = RunnersSettingsView::Demo{
        true, {"aaaa-1"}, {mac("aaaa-1", "Mac mini", 'a'), mac("bbbb-2", "MacBook Pro", 'b')},
        {offer("aaaa-1", noon - 24h, true, std::nullopt, 6144)}};
    RunnersSettingsView view(options());
    ASSERT_NE(view.statusLine("aaaa-1"), nullptr);
    EXPECT_EQ(view.statusLine("aaaa-1")->text(), "свободен · до 6 ГБ на задачу");  // a day old, still fresh
    // Both clicks would save outside the demonstration. The missing file proves that neither did,
    // and no host is started although a Mac is chosen.
    view.box("bbbb-2")->click();
    view.toggle()->check()->box()->click();
    EXPECT_FALSE(fs::exists(remote / "runners-config.json"));
    EXPECT_EQ(view.hostStarts(), 0);
}

// A host that takes its whole time-out is waited for on a worker: a 10-ms timer on the GUI
// thread keeps its pace throughout.
TEST_F(RunnersSettings, AHostStartDoesNotHoldUpTheWindow) {
    storePaired({mac("aaaa-1", "Mac mini", 'a')});
    // The script stays alive for four seconds and nothing answers on the socket, so the start runs
    // to its full time-out.
    RunnersSettingsView::Options o = options("sleep 4\n");
    o.startTimeout = 4.0;
    RunnersSettingsView view(o);
    // No Mac is chosen yet, so this starts no host; the click on the box below does, after the
    // pace has begun, so that a click which blocked would be measured too.
    view.setSending(true);
    AccessProbes::Pace pace;
    pace.start();
    view.box("aaaa-1")->click();
    EXPECT_TRUE(view.starting());
    ASSERT_TRUE(pumpUntil([&] { return !view.starting(); }));
    // Shows that the start really lasted. Had it ended early, the timer's good pace would prove
    // nothing.
    EXPECT_GE(pace.elapsed(), 3500);
    // Blocked, the timer would have waited the whole start; a busy machine makes it late by far less.
    EXPECT_LT(pace.worst(), 1000);
}

// Adds nothing to the fixture; it gives the lending tests a suite name of their own with the same
// folder override.
class LendingOptions : public RunnersSettings {};

std::vector<QString> itemTexts(const QComboBox* picker) {
    std::vector<QString> texts;
    for (const OptionPicker::Item& item : OptionPicker::items(picker)) texts.push_back(item.text);
    return texts;
}

TEST_F(LendingOptions, SizesAndMinutesAsStoredAndChosen) {
    // A stored size outside the four standard ones is put in its place by size, 10240 between 8192
    // and 12288. One already among them is not doubled, and 0, which stands for "Как для ИИ", adds
    // no size.
    EXPECT_EQ(RunnerDeviceOptions::memoryChoices(10240), (std::vector<std::int64_t>{4096, 6144, 8192, 10240, 12288}));
    EXPECT_EQ(RunnerDeviceOptions::memoryChoices(8192), (std::vector<std::int64_t>{4096, 6144, 8192, 12288}));
    EXPECT_EQ(RunnerDeviceOptions::memoryChoices(0), (std::vector<std::int64_t>{4096, 6144, 8192, 12288}));

    const RemoteIdentity::Device device{"Mac mini", {std::string(32, 'm')}, noon, std::nullopt};
    {
        // Nothing stored: 10 minutes and 6 GB.
        RunnerDeviceOptions options(device);
        EXPECT_EQ(options.minutesPicker()->currentText(), "10 мин");
        EXPECT_EQ(options.ceilingPicker()->currentText(), "6 ГБ");
        EXPECT_EQ(itemTexts(options.minutesPicker()), (std::vector<QString>{"5 мин", "10 мин", "15 мин", "30 мин"}));
        // The two escapes are Unicode's first strong isolate and its closing mark: they keep the
        // direction of the Mac's name from disturbing the sentence around it.
        EXPECT_TRUE(options.note()->text().startsWith(QStringLiteral("Задачи с \u2068Mac mini\u2069 идут здесь")));
    }
    // Written only after the first object is gone; the second one takes up these values when it is
    // built.
    RemoteIdentity::RunnerSettingsFile stored{7, 10240};
    fs::create_directories(remote);
    fs::permissions(remote, fs::perms::owner_all);
    ASSERT_TRUE(Files::writeAtomically(remote / "runner-settings.json", Json::toJson(stored, Json::Form::store).value(), 0600));
    RunnerDeviceOptions options(device);
    EXPECT_EQ(options.minutesPicker()->currentText(), "10 мин");  // 7 is no choice
    EXPECT_EQ(itemTexts(options.ceilingPicker()),
              (std::vector<QString>{"4 ГБ", "6 ГБ", "8 ГБ", "10 ГБ", "12 ГБ", "Как для ИИ", "Другой…"}));
    EXPECT_EQ(options.ceilingPicker()->currentText(), "10 ГБ");

    // Saves the whole settings file again, so the minutes stored beside the ceiling must come
    // through unchanged: the picker shows 10, but the file keeps 7.
    options.setCeiling(0);
    EXPECT_EQ(options.ceilingPicker()->currentText(), "Как для ИИ");
    EXPECT_EQ(RemoteIdentity::runnerSettings().guestCeilingMB, 0);
    EXPECT_EQ(RemoteIdentity::runnerSettings().idleMinutes, 7);  // until a minute value is chosen

    // "Другой…" is a choice to open the editor, not a size, and saves nothing by itself. The
    // editor begins at 1 GB here although the stored ceiling is 0; giving up brings the picker
    // back to the stored choice.
    options.setCeiling(RunnerDeviceOptions::other);
    EXPECT_TRUE(options.custom());
    EXPECT_EQ(options.customGB(), 1);
    ASSERT_NE(options.editor(), nullptr);
    options.editor()->giveUp();
    EXPECT_FALSE(options.custom());
    EXPECT_EQ(options.ceilingPicker()->currentText(), "Как для ИИ");
    EXPECT_EQ(RemoteIdentity::runnerSettings().guestCeilingMB, 0);

    // 3000 MB is no whole number of GB: 3000 / 1024 is about 2.9, and the editor begins at 2,
    // rounded down.
    options.setCeiling(3000);
    options.setCeiling(RunnerDeviceOptions::other);
    EXPECT_EQ(options.customGB(), 2);
    // Given in GB and stored in MB: 10 × 1024 = 10240.
    options.applyCustom(10);
    EXPECT_EQ(RemoteIdentity::guestCeilingMB(), 10240);
    EXPECT_EQ(options.ceilingPicker()->currentText(), "10 ГБ");

    options.setMinutes(15);
    EXPECT_EQ(RemoteIdentity::runnerSettings().idleMinutes, 15);
}

TEST_F(LendingOptions, SitUnderAMacThatMaySendJobsHere) {
    const RemoteIdentity::Device macMini{"Mac mini", {std::string(32, 'm')}, noon, std::nullopt};
    const RemoteIdentity::Device phone{"iPhone", {std::string(32, 'p')}, noon, std::nullopt};
    // The permission is kept under the device's id, so it has to be set before the row is built.
    // After it is withdrawn the test builds a new row and does not expect the old one to change.
    RemoteIdentity::setRunner(macMini.id(), true);
    DeviceRow lending(macMini, false, noon, [] {});
    DeviceRow iPhone(phone, false, noon, [] {});
    EXPECT_NE(lending.runnerOptions(), nullptr);
    EXPECT_EQ(iPhone.runnerOptions(), nullptr);
    RemoteIdentity::setRunner(macMini.id(), false);
    DeviceRow notLending(macMini, false, noon, [] {});
    EXPECT_EQ(notLending.runnerOptions(), nullptr);
}

// `sleep` processes of its own, each a guest job's holder; ended with the object.
class Sleepers {
public:
    // Holds only the processes that really started, so it can be shorter than the two vectors
    // sized by count; loops go by its size.
    std::vector<pid_t> pids;
    explicit Sleepers(int count) : ended(count), signals(count) {
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            const char* argv[] = {"/bin/sleep", "600", nullptr};
            // posix_spawn does not search PATH, hence the full path. The cast is there because its
            // argument list is declared with non-const strings.
            if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) == 0) pids.push_back(pid);
        }
    }
    // One marked as ended is skipped, because it has been reaped and the system may give its
    // number to another process. The others are killed and then waited for, so no zombie is left
    // behind.
    ~Sleepers() {
        for (std::size_t i = 0; i < pids.size(); ++i) {
            if (ended[i]) continue;
            ::kill(pids[i], SIGKILL);
            ::waitpid(pids[i], nullptr, 0);
        }
    }
    // Reaps those that ended; true once all have, each by TERM.
    bool allTerminated() {
        // A child's exit status can be collected only once, so it is kept in the object and calls
        // can be repeated from a polling wait. The first loop collects whatever has ended before
        // the second one judges.
        for (std::size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            if (!ended[i] && ::waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                ended[i] = true;
                // An ordinary exit is noted as 0, which never equals SIGTERM. A process that ended
                // in any way but TERM therefore keeps the answer false for good, and the caller's
                // wait runs out.
                signals[i] = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
        }
        for (std::size_t i = 0; i < pids.size(); ++i)
            if (!ended[i] || signals[i] != SIGTERM) return false;
        // Also the answer when no process was started, so a test has to check the number of pids
        // first.
        return true;
    }
    bool noneEnded() {
        // With WNOHANG, waitpid returns 0 as long as the child is still running.
        for (std::size_t i = 0; i < pids.size(); ++i)
            if (::waitpid(pids[i], nullptr, WNOHANG) != 0) return false;
        return true;
    }

    std::vector<bool> ended;
    std::vector<int> signals;
};

// Each ticket names a live process as its holder, so a stop has something real to end. The guest
// field is what sets these apart from the Mac's own jobs.
std::vector<QueueTicket> guestTickets(const Sleepers& sleepers) {
    std::vector<QueueTicket> tickets;
    for (std::size_t i = 0; i < sleepers.pids.size(); ++i)
        tickets.push_back(queueScene::with(queueScene::running("G" + std::to_string(i), 60, sleepers.pids[i]), [](QueueTicket& t) {
            t.runsCommand = true;
            t.guest = "MacBook Pro";
        }));
    return tickets;
}

// Looks by role, so the test does not hang on the button's wording. Gives the first match, or null
// when the box has no such button.
QAbstractButton* buttonOf(QMessageBox& box, QMessageBox::ButtonRole role) {
    for (QAbstractButton* b : box.buttons())
        if (box.buttonRole(b) == role) return b;
    return nullptr;
}

TEST(FreeMac, ShownOnlyWhileGuestJobsRunAndCancellingStopsNothing) {
    Sleepers sleepers(3);
    queueScene::Sleeper own;
    std::vector<QueueTicket> queue = guestTickets(sleepers);
    queue.push_back(queueScene::running("own", 30, own.pid()));
    // A guest's job too, but only waiting: the button must count the three running ones and leave
    // this out.
    queue.push_back(queueScene::with(queueScene::waiting("waitingGuest", 10, own.pid()), [](QueueTicket& t) { t.guest = "x"; }));
    // Built first with an own job alone, so the button has to be absent; setInputs then has to
    // make it appear in the same section.
    QueueSection section({{queueScene::running("own", 30, own.pid())}, std::nullopt, false, {}, std::nullopt});
    EXPECT_EQ(section.freeMacButton(), nullptr);
    section.setInputs({queue, std::nullopt, false, {}, std::nullopt}, Clock::now());
    ASSERT_NE(section.freeMacButton(), nullptr);
    EXPECT_EQ(section.freeMacButton()->guests().size(), 3u);
    EXPECT_EQ(section.freeMacButton()->toolTip(), "Остановить все чужие задачи на этом Mac: они вернутся на свой Mac.");

    // Puts all five tickets in the real queue as well, so a stop sent by mistake would show there
    // and in the processes.
    queueScene::storeTickets(queue);
    section.show();
    // The question must not block: the click returns while it is still open, and the test reaches
    // it through asking().
    section.freeMacButton()->click();
    QMessageBox* asking = section.freeMacButton()->asking();
    ASSERT_NE(asking, nullptr);
    EXPECT_EQ(asking->text(), "Освободить этот Mac?");
    EXPECT_EQ(asking->informativeText(), "Задачи других Mac, которые идут здесь, будут остановлены и вернутся на свои Mac.");
    buttonOf(*asking, QMessageBox::RejectRole)->click();
    ASSERT_TRUE(pumpUntil([&] { return section.freeMacButton()->asking() == nullptr; }));
    EXPECT_EQ(QueueControls::shared().pending(), 0);
    EXPECT_EQ(JobQueue::load().size(), queue.size());
    EXPECT_TRUE(sleepers.noneEnded());
}

// While another process holds the queue's lock the stops wait on the queue controls'
// thread and the GUI thread keeps turning; once it lets go all three guests end by TERM.
TEST(FreeMac, ConfirmingStopsEveryGuestOffTheGuiThread) {
    Sleepers sleepers(3);
    // Needed before allTerminated can mean anything, as it is true for an empty list.
    ASSERT_EQ(sleepers.pids.size(), 3u);
    const std::vector<QueueTicket> guests = guestTickets(sleepers);
    queueScene::storeTickets(guests);
    QueueLockHolder other(JobQueue::lockURL(JobQueue::directory()), 600);
    ASSERT_GT(other.pid(), 0);

    FreeMacButton button(guests);
    button.show();
    // Ticks counted on the GUI thread: more than 20 at 10 ms each means it kept turning for some
    // 0.2 s with the lock still held.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    button.click();
    ASSERT_NE(button.asking(), nullptr);
    QElapsedTimer clock;
    clock.start();
    button.confirmButton()->click();
    EXPECT_LT(clock.elapsed(), 5000);  // the click does not wait for the lock, held for ten minutes
    EXPECT_TRUE(pumpUntil([&] { return ticks > 20; }));
    // One pending stop for each guest, and none has got through to its process yet.
    EXPECT_EQ(QueueControls::shared().pending(), 3);
    EXPECT_TRUE(sleepers.noneEnded());

    other.letGo();
    ASSERT_TRUE(pumpUntil([&] { return sleepers.allTerminated(); }));
    // The processes ending and the controls finishing are separate events. The queue is read only
    // once no stop is pending, when all three tickets must be gone.
    ASSERT_TRUE(pumpUntil([&] { return QueueControls::shared().pending() == 0; }));
    EXPECT_TRUE(JobQueue::load().empty());
}

TEST(RunnersSettingsRender, RunnersSettings) {
    // One picture with three states: a free Mac with its ceiling, one in use, and one paired but
    // not chosen. The offers carry the fixed moment, which the demonstration takes as fresh.
    RunnersSettingsView::demo = RunnersSettingsView::Demo{
        true,
        {"aaaa-1", "bbbb-2"},
        {mac("aaaa-1", "Mac mini", 'a'), mac("bbbb-2", "MacBook Pro Анны", 'b'), mac("cccc-3", "iMac", 'c')},
        {offer("aaaa-1", noon, true, std::nullopt, 6144), offer("bbbb-2", noon, false, "inUse", 8192)}};
    // The options can stay at their defaults, as the demonstration starts no host. The frame is
    // passed as the parent, Qt's usual way of having a widget deleted along with it.
    renderViewIn("runners-settings", "", Qt::LeftToRight, 420, [](QWidget& frame) -> QWidget* {
        RunnersSettingsView::Options o;
        return new RunnersSettingsView(o, &frame);
    });
    // This test does not use the fixture, so nothing else clears the data, and it has to stay in
    // place until the rendering is done.
    RunnersSettingsView::demo.reset();
}

}  // namespace
}  // namespace runnerSettingsTest
