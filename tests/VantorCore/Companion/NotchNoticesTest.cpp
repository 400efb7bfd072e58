/*
 * Fills `NotchNotices::Inputs` by hand, passes it to `NotchNotices::build` with one fixed `now`,
 * and compares the notices that come back. Tests first check the list of kinds, which pins both
 * which notices appear and their order, and then compare single notices field by field. Ages are
 * written as offsets from `now`, so no result depends on the machine's clock. The last test covers
 * the other way in, where `Inputs::take` copies readings from a `VantorSnapshot`.
 */
#include "VantorCore/Companion/NotchNotices.hpp"

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace notchNoticesTest {
namespace {

using Kind = NotchNotice::Kind;
using Level = NotchNotice::Level;
constexpr std::int64_t gib = 1073741824;

const Date now = Clock::fromSecondsSince1970(1800000000);
// A negative argument gives a moment after `now`, which the history test uses for a record that
// ended in the future. The cast is needed because a duration counted in `double` doesn't convert
// to `Date`'s own tick by itself.
Date ago(double seconds) {
    return now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

// Keeps the order of the notices, so comparing the result with a list also checks sorting.
std::vector<Kind> kinds(const std::vector<NotchNotice>& notices) {
    std::vector<Kind> out;
    for (const auto& n : notices) out.push_back(n.kind);
    return out;
}

// The fixed label "build" is what the job notices are expected to carry as their third argument,
// while `id` comes back as `ref`.
QueueTicket ticket(std::string id, QueueTicket::State state) {
    QueueTicket t;
    t.id = std::move(id);
    t.label = "build";
    t.state = state;
    return t;
}

// `status` stays unset here; a test that expects a number in a `jobFailed` notice has to set it on
// the record afterwards.
QueueRecord record(std::string id, QueueRecord::Result result, Date ended) {
    QueueRecord r;
    r.id = std::move(id);
    r.label = "test";
    r.result = result;
    r.ended = ended;
    return r;
}

TEST(NotchNoticeRecord, RawValuesGroupsAndIdentity) {
    // A new kind changes this count, and the loop below then demands that its raw value reads back
    // to the same kind.
    ASSERT_EQ(NotchNotice::allKinds.size(), 26u);
    for (auto kind : NotchNotice::allKinds) EXPECT_EQ(notchKindFrom(rawValue(kind)), kind);
    // Raw values are matched with their case: "jobSilent" is known, "JobSilent" is not.
    EXPECT_EQ(notchKindFrom("JobSilent"), std::nullopt);
    EXPECT_EQ(notchGroupFrom("github"), NotchNotice::Group::github);
    EXPECT_EQ(notchGroupFrom("other"), std::nullopt);
    // 2 is the highest level number; values past either end give no level instead of being
    // clamped.
    EXPECT_EQ(notchLevelFrom(2), Level::critical);
    EXPECT_EQ(notchLevelFrom(3), std::nullopt);
    EXPECT_EQ(notchLevelFrom(-1), std::nullopt);
    EXPECT_LT(Level::info, Level::warning);

    const std::vector<std::pair<Kind, NotchNotice::Group>> groups{
        {Kind::jobLost, NotchNotice::Group::queue},       {Kind::update, NotchNotice::Group::mac},
        {Kind::remoteClaude, NotchNotice::Group::network}, {Kind::scriptFailed, NotchNotice::Group::scripts},
        {Kind::buildFailed, NotchNotice::Group::dev},     {Kind::checksFailed, NotchNotice::Group::github},
        {Kind::macOverloaded, NotchNotice::Group::macs}};
    for (const auto& [kind, group] : groups) EXPECT_EQ(groupOf(kind), group) << rawValue(kind);

    // An id is the raw kind, a colon and then `ref`, or the third argument when `ref` is empty. So
    // the first notice ends in "T-1" and not in "build", while the update falls back to "Editor".
    EXPECT_EQ(NotchNotice(Kind::jobSilent, Level::warning, "build", 1, 0, "", "T-1").id(), "jobSilent:T-1");
    EXPECT_EQ(NotchNotice(Kind::update, Level::info, "Editor", {}, {}, "2.0", "").id(), "update:Editor");
    // A missing number and a zero are different values, so equality must not treat an empty
    // optional as 0.
    EXPECT_NE(NotchNotice(Kind::update, Level::info, "a", {}, {}, "", ""),
              NotchNotice(Kind::update, Level::info, "a", 0, {}, "", ""));
}

TEST(NotchNotices, DefaultsGiveNothing) { EXPECT_TRUE(NotchNotices::build({}, now).empty()); }

TEST(NotchNotices, RunningJobsSimulatorsAndFailures) {
    NotchNotices::Inputs in;
    // One ticket gives two notices here, because silence and a lost remote are judged separately.
    // Its 59 silent seconds are less than a full minute, so `jobSilent` carries 0, and `jobLost`
    // takes the runner's name as its text.
    auto silent = ticket("A", QueueTicket::State::running);
    silent.silentSeconds = 59;
    silent.remoteState = RemoteState::lost;
    silent.runnerName = "studio";
    // Ten minutes of silence mean nothing for a ticket that is still waiting, so B adds no notice;
    // the cancelled ticket C adds none either.
    auto waitingSilent = ticket("B", QueueTicket::State::waiting);
    waitingSilent.silentSeconds = 600;
    auto cancelled = ticket("C", QueueTicket::State::waiting);
    cancelled.cancelled = true;
    in.tickets = {silent, waitingSilent, cancelled};
    in.simulatorsDown = true;
    using R = QueueRecord::Result;
    // A failure counts from the moment it ended until just under 900 seconds later: 899 and 0 are
    // in, 900 and -5 are out. The results `done`, `removed` and `gaveUp` give nothing however
    // recent they are, which leaves "in" and "silent", in the order of the history.
    in.history = {record("edge", R::failed, ago(900)),      record("in", R::timedOut, ago(899)),
                  record("future", R::failed, ago(-5)),     record("done", R::done, ago(10)),
                  record("removed", R::removed, ago(10)),   record("gave", R::gaveUp, ago(10)),
                  record("silent", R::stoppedSilent, ago(0))};
    in.history[1].status = 2;

    auto notices = NotchNotices::build(in, now);
    ASSERT_EQ(kinds(notices), (std::vector<Kind>{Kind::jobSilent, Kind::jobLost, Kind::simulatorsDown, Kind::jobFailed,
                                                 Kind::jobFailed}));
    EXPECT_EQ(notices[0], NotchNotice(Kind::jobSilent, Level::warning, "build", 0, 1, "", "A"));
    EXPECT_EQ(notices[1], NotchNotice(Kind::jobLost, Level::warning, "build", {}, {}, "studio", "A"));
    EXPECT_EQ(notices[2].number, 0);
    // The number is the record's `status` and the text is the raw name of its result.
    EXPECT_EQ(notices[3], NotchNotice(Kind::jobFailed, Level::warning, "test", 2, {}, "timedOut", "in"));
    EXPECT_EQ(notices[4].text, "stoppedSilent");
}

TEST(NotchNotices, LoadGuardAndProposals) {
    struct Case {
        LoadLevel level;
        std::optional<Level> expected;
    };
    // `busy` is the highest load tried that stays quiet, even though reasons are present; the two
    // levels above it map to a warning and a critical notice.
    for (auto [load, expected] : {Case{LoadLevel::busy, std::nullopt}, Case{LoadLevel::overloaded, Level::warning},
                                  Case{LoadLevel::critical, Level::critical}}) {
        NotchNotices::Inputs in;
        in.level = load;
        in.reasons = {"CPU 95%", "swap"};
        auto notices = NotchNotices::build(in, now);
        if (!expected) {
            EXPECT_TRUE(notices.empty());
            continue;
        }
        ASSERT_EQ(notices.size(), 1u);
        // The reasons are joined with a comma and a space into one text.
        EXPECT_EQ(notices[0], NotchNotice(Kind::overloaded, *expected, "", {}, {}, "CPU 95%, swap", ""));
    }

    NotchNotices::Inputs in;
    // Slowing and pausing are both set, yet only `aiPaused` is expected: a pause hides the milder
    // notice. Once `paused` is cleared below, `aiSlowed` appears, placed after the proposal.
    in.slowing = true;
    in.paused = {OverloadGuard::Paused{4242, "node", {4242}, 0, ago(179)}};
    // Mail is already in the quit list and Music in the list after it, so of the four items only
    // Browser and Chat still wait for an answer. The notice names those two and carries 2 as its
    // number.
    QuitSuggestion open{"S1", ago(5), "ai", "", {}, "pending", {"Mail"}, {"Music"}, {}};
    for (auto name : {"Mail", "Browser", "Music", "Chat"}) open.items.push_back({name, "", {}, 0, 0, 0});
    auto allAnswered = open;
    allAnswered.id = "S2";
    // Together with Music, left over from the copy, this answers all four items. S2 then has
    // nothing to ask even though its status is still "pending".
    allAnswered.quit = {"Mail", "Browser", "Chat"};
    auto answered = open;
    answered.id = "S3";
    // S3 still has two open items, but a status other than "pending" silences it.
    answered.status = "answered";
    in.suggestions = {open, allAnswered, answered};
    auto notices = NotchNotices::build(in, now);
    ASSERT_EQ(kinds(notices), (std::vector<Kind>{Kind::aiPaused, Kind::quitProposal}));
    // The pause began 179 seconds ago, which counts as 2 full minutes and is not rounded up to 3.
    EXPECT_EQ(notices[0], NotchNotice(Kind::aiPaused, Level::warning, "node", 2, {}, "", "4242"));
    EXPECT_EQ(notices[1], NotchNotice(Kind::quitProposal, Level::warning, "Browser, Chat", 2, {}, "ai", "S1"));

    in.paused.clear();
    EXPECT_EQ(kinds(NotchNotices::build(in, now)), (std::vector<Kind>{Kind::quitProposal, Kind::aiSlowed}));
}

// Each row sets one reading and expects exactly one notice or none. Rows sit on or close to a
// limit, so a changed comparison such as `<` for `<=` shows up in the row that names the value.
TEST(NotchNotices, DiskPowerAndHeatThresholds) {
    struct Case {
        const char* what;
        std::function<void(NotchNotices::Inputs&)> set;
        std::optional<NotchNotice> expected;
    };
    // These helpers return a function that runs later, in the loop over the table. It captures by
    // value because the helper's parameters are gone by then.
    auto battery = [](int percent, bool charging, bool onAC) {
        return [=](NotchNotices::Inputs& in) {
            in.battery = SensorReport::Battery{percent, charging, onAC, 42, {}, {}, {}, {}};
        };
    };
    auto device = [](std::optional<int> percent, std::optional<int> caseLevel) {
        return [=](NotchNotices::Inputs& in) {
            in.devices = {DeviceBattery{"Pods", "headphones", percent, {}, {}, caseLevel}};
        };
    };
    auto heat = [](std::optional<double> celsius, std::optional<std::string> state) {
        return [=](NotchNotices::Inputs& in) {
            in.cpuMaxCelsius = celsius;
            in.thermalState = state;
        };
    };
    auto free = [](std::int64_t bytes) { return [=](NotchNotices::Inputs& in) { in.freeBytes = bytes; }; };
    // Disk space is reported in whole GiB, rounded down: 10.5 gives 10. Exactly 5 GiB is still a
    // warning and 4.5 is critical. The battery limits include their value, with a warning at 20
    // and critical at 10, and charging or mains power silences both. Temperature is rounded to the
    // nearest degree, so 95.5 becomes 96, and a critical thermal state is enough without any
    // temperature.
    const std::vector<Case> cases{
        {"15 GiB free", free(15 * gib), std::nullopt},
        {"10.5 GiB free", free(10 * gib + gib / 2), NotchNotice(Kind::lowDisk, Level::warning, "", 10, {}, "", "")},
        {"5 GiB free", free(5 * gib), NotchNotice(Kind::lowDisk, Level::warning, "", 5, {}, "", "")},
        {"4.5 GiB free", free(4 * gib + gib / 2), NotchNotice(Kind::lowDisk, Level::critical, "", 4, {}, "", "")},
        {"battery 21", battery(21, false, false), std::nullopt},
        {"battery 20", battery(20, false, false), NotchNotice(Kind::batteryLow, Level::warning, "", 20, 42, "", "")},
        {"battery 10", battery(10, false, false), NotchNotice(Kind::batteryLow, Level::critical, "", 10, 42, "", "")},
        {"battery charging", battery(5, true, false), std::nullopt},
        {"battery on AC", battery(5, false, true), std::nullopt},
        {"only the case low", device(std::nullopt, 3), std::nullopt},
        {"device at 10", device(10, 3), NotchNotice(Kind::deviceLow, Level::info, "Pods", 10, {}, "headphones", "")},
        {"device at 11", device(11, 3), std::nullopt},
        {"94.9 and fair", heat(94.9, "fair"), std::nullopt},
        {"95.5", heat(95.5, "nominal"), NotchNotice(Kind::hot, Level::warning, "", 96, {}, "", "")},
        {"critical state only", heat(std::nullopt, "critical"),
         NotchNotice(Kind::hot, Level::critical, "", {}, {}, "", "")},
        {"UPS on battery",
         [](NotchNotices::Inputs& in) {
             in.ups = PowerReading{PowerReading::Kind::ups, "Back-UPS", 80, true, false, 25, {}};
         },
         NotchNotice(Kind::upsOnBattery, Level::critical, "Back-UPS", 80, 25, "", "")},
    };
    for (const auto& c : cases) {
        // Fresh inputs for every row keep one reading from adding a notice to the next.
        NotchNotices::Inputs in;
        c.set(in);
        auto notices = NotchNotices::build(in, now);
        if (!c.expected) {
            EXPECT_TRUE(notices.empty()) << c.what;
            continue;
        }
        // Must stop the test when the count is wrong, since the next line reads `notices[0]`.
        ASSERT_EQ(notices.size(), 1u) << c.what;
        EXPECT_EQ(notices[0], *c.expected) << c.what;
    }
}

NetGuardLinkStatus link(std::string id, std::string name, bool metered, std::optional<std::uint64_t> bytes) {
    NetGuardLinkStatus l;
    l.service.id = std::move(id);
    l.service.name = std::move(name);
    l.metered = metered;
    // Without a byte count `usage` stays unset, which is not the same as a link that has used zero
    // bytes.
    if (bytes) {
        l.usage.emplace();
        l.usage->episodeBytes = *bytes;
    }
    return l;
}

TEST(NotchNotices, InternetGuard) {
    NotchNotices::Inputs in;
    NetGuardStatus down;
    down.everythingDown = true;
    down.paused = true;
    in.netGuard = down;
    // `enabled` comes before everything else: the status says all links are down and the guard is
    // paused, but nothing is reported until it is switched on.
    EXPECT_TRUE(NotchNotices::build(in, now).empty()) << "a disabled guard says nothing";

    in.netGuard->enabled = true;
    in.netGuard->pausedUntil = now + std::chrono::seconds(150);
    auto notices = NotchNotices::build(in, now);
    ASSERT_EQ(kinds(notices), (std::vector<Kind>{Kind::internetDown, Kind::guardPaused}));
    // 150 seconds of pause remain, which is 2.5 minutes and shows as 2.
    EXPECT_EQ(notices[1].number, 2);

    NetGuardStatus backup;
    backup.enabled = true;
    backup.onBackup = true;
    backup.active = "phone";
    backup.since = ago(600);
    // One byte short of 3 MiB must show as 2, so the usage is rounded down. The 600 seconds since
    // the switch become 10 minutes in the second number.
    backup.links = {link("eth", "Ethernet", false, {}), link("phone", "Phone", true, 3 * 1048576 - 1)};
    in.netGuard = backup;
    notices = NotchNotices::build(in, now);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], NotchNotice(Kind::backupLink, Level::warning, "Phone", 2, 10, "metered", ""));

    // `active` is looked up by id among the links to find the name to show; an id that matches
    // none gives no notice, not one with an empty name.
    in.netGuard->active = "nowhere";
    EXPECT_TRUE(NotchNotices::build(in, now).empty());
}

TEST(NotchNotices, DropsScreensAndRemoteCalls) {
    NotchNotices::Inputs in;
    // Two drops of Work end in one notice, taken from the one 130 seconds ago and shown as 2
    // minutes. Home is left out because its tunnel is up again, and a drop 600 seconds old is past
    // the window.
    in.drops = {VPNDrop{"Work", ago(500), 0, VPNDrop::Cause::sleep, 0, 0},
                VPNDrop{"Work", ago(130), 0, VPNDrop::Cause::network, 0, 0},
                VPNDrop{"Home", ago(60), 0, VPNDrop::Cause::quiet, 0, 0},
                VPNDrop{"Old", ago(600), 0, VPNDrop::Cause::quiet, 0, 0}};
    in.tunnelsUp = {"Home"};
    // The longer-running view is expected first although it is listed second, and its 300 seconds
    // show as 5 minutes.
    in.screens = {{"s2", "Second", ago(60)}, {"s1", "First", ago(300)}};
    // The last entry by "claude" in journal order decides, not the newest date. That entry is 130
    // seconds old and too late to report, so the one from 30 seconds ago before it doesn't count,
    // nor does the owner's own call after it.
    in.journal = {{ago(30), "claude", "remote_read", 0, "older", ""},
                  {ago(130), "claude", "remote_call", 0, "last", ""},
                  {ago(5), "owner", "remote_call", 0, "owner's", ""}};
    auto notices = NotchNotices::build(in, now);
    ASSERT_EQ(kinds(notices), (std::vector<Kind>{Kind::vpnDropped, Kind::screenViewed, Kind::screenViewed}));
    EXPECT_EQ(notices[0], NotchNotice(Kind::vpnDropped, Level::warning, "Work", 2, {}, "network", ""));
    EXPECT_EQ(notices[1].ref, "s1");
    EXPECT_EQ(notices[1].number, 5);

    // At 119 seconds the new last entry is recent enough, and its text becomes the notice's third
    // argument.
    in.journal.push_back({ago(119), "claude", "remote_read", 0, "fresh", ""});
    EXPECT_EQ(NotchNotices::build(in, now).back(),
              NotchNotice(Kind::remoteClaude, Level::warning, "fresh", {}, {}, "", ""));
}

TEST(NotchNotices, WorkItemsAndOrderBySeverity) {
    NotchNotices::Inputs in;
    in.updates = {{"Editor", "2.1"}};
    in.activities = {NotchActivity{"a1", "Deploy", "exit 1", {}, NotchActivity::State::failed, now, now, now}};
    TestFlightWatch ready{"com.x.app", "App", now, now, TestFlightWatch::State::ready, "1.2", "34", {}, {}};
    auto failed = ready;
    failed.state = TestFlightWatch::State::failed;
    // Without a version the text is just the build number in brackets, "(34)", with no leading
    // space; the ready build shows "1.2 (34)".
    failed.version.reset();
    in.watches = {ready, failed};
    in.checks = {PullRequestCheck{"me/repo", 42, "Fix it", "https://example.test/42", PullRequestCheck::State::failed}};
    MacsBeacon::Mac mac;
    mac.id = "M1";
    mac.name = "Studio";
    mac.reachable = true;
    mac.level = "critical";
    mac.reasons = {"CPU", "memory"};
    // With the language set to "ru" these reasons replace the two in `reasons`, so only one reason
    // appears in the notice.
    mac.reasonsRu = std::vector<std::string>{"ЦП"};
    in.macs = {mac};
    in.language = "ru";
    in.ups = PowerReading{PowerReading::Kind::ups, "UPS", 50, true, false, {}, {}};

    auto notices = NotchNotices::build(in, now);
    // Critical comes first, then warnings, then info. The UPS is set last in the inputs and still
    // leads the list. A Mac in a critical state is only an info notice here.
    ASSERT_EQ(kinds(notices),
              (std::vector<Kind>{Kind::upsOnBattery, Kind::scriptFailed, Kind::buildFailed, Kind::checksFailed,
                                 Kind::update, Kind::buildReady, Kind::macOverloaded}));
    EXPECT_EQ(notices[1], NotchNotice(Kind::scriptFailed, Level::warning, "Deploy", {}, {}, "exit 1", "a1"));
    EXPECT_EQ(notices[2].text, "(34)");
    EXPECT_EQ(notices[3], NotchNotice(Kind::checksFailed, Level::warning, "me/repo#42", {}, {}, "Fix it",
                                      "https://example.test/42"));
    EXPECT_EQ(notices[5], NotchNotice(Kind::buildReady, Level::info, "App", {}, {}, "1.2 (34)", "com.x.app"));
    EXPECT_EQ(notices[6], NotchNotice(Kind::macOverloaded, Level::info, "Studio", {}, {}, "ЦП", "M1"));

    // Needing the owner doesn't follow from the level: `buildReady` is info and needs them, while
    // `update` and `macOverloaded`, also info, don't.
    std::vector<bool> owner;
    for (const auto& n : notices) owner.push_back(NotchNotices::needsOwner(n));
    EXPECT_EQ(owner, (std::vector<bool>{true, true, true, true, false, true, false}));
}

TEST(NotchNotices, TakeFillsReadingsFromASnapshot) {
    NotchNotices::Inputs in;
    in.language = "de";
    in.freeBytes = 7;
    // Without a snapshot nothing is touched, so the 7 set above survives.
    in.take(nullptr, "ru");
    EXPECT_EQ(in.freeBytes, 7);

    VantorSnapshot snap;
    snap.assessment.level = LoadLevel::busy;
    snap.assessment.reasons = {"long"};
    snap.assessment.reasonsRu = {"ru"};
    snap.assessment.reasonsEn = std::vector<std::string>{"en"};
    snap.metrics.thermalState = "serious";
    struct Case {
        const char* language;
        bool withHebrew;
        std::vector<std::string> reasons;
    };
    // Russian and Hebrew use their own reasons; Hebrew falls back to English when it has none, and
    // so does a language without a list of its own, even if Hebrew reasons exist. The long form in
    // `reasons` isn't picked in any of these rows.
    for (const auto& c : {Case{"ru", false, {"ru"}}, Case{"he", true, {"he"}}, Case{"he", false, {"en"}},
                          Case{"fr", true, {"en"}}}) {
        auto s = snap;
        if (c.withHebrew) s.assessment.reasonsHe = std::vector<std::string>{"he"};
        NotchNotices::Inputs i;
        i.take(&s, c.language);
        EXPECT_EQ(i.reasons, c.reasons) << c.language;
        // The language passed to `take` only chooses the reasons; the `language` field keeps its
        // value, here the default.
        EXPECT_EQ(i.language, "en");
    }
    in.take(&snap, "fr");
    EXPECT_EQ(in.level, LoadLevel::busy);
    // A snapshot replaces old readings instead of merging with them: the earlier 7 must go, or a
    // stale disk size would live on.
    EXPECT_EQ(in.freeBytes, std::nullopt) << "no volume listed";
    EXPECT_EQ(in.battery, std::nullopt);
    EXPECT_TRUE(in.devices.empty());
    EXPECT_EQ(in.thermalState, "serious");
    EXPECT_EQ(in.language, "de");
}

}  // namespace
}  // namespace notchNoticesTest
