/*
 * Drives Watchdog through replaceable functions, so that clocks, boot time, battery state,
 * registrations and the sending of notices are in the test's hands. A check-in produces JSON for
 * the relay with a sealed notice for each watching phone, which arms the switch; after an outage
 * tellBack posts the notices of return and reports the settled devices to the relay. Progress is
 * kept in watchdog.json and watch-back.json, which the tests read back or damage on purpose. The
 * last test covers RunMark, which counts runs that ended without being marked as stopped.
 */
#include "LinkCore/Watchdog.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/RunMark.hpp"
#include "TestFolder.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace watchdogTest {
namespace {

// 2026-06-04 12:00:00 UTC.
const Date noon = Clock::fromSecondsSince1970(1780574400);
Date at(double seconds) { return noon + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); }

struct Phone {
    // Each phone has its own key, so a test can open a sealed notice just as the phone would.
    std::string key = PushBox::newKey();
    Watchdog::Registration registration(std::string token, std::string language = "en",
                                        std::optional<std::int64_t> minutes = std::nullopt) const {
        RemotePushRegistration r;
        r.token = token;
        r.key = Base64::encoded(key);
        r.environment = "production";
        r.language = std::move(language);
        r.watchdog = true;
        r.watchdogMinutes = minutes;
        return {"id-" + token, r};
    }
};

// A watchdog over a folder of the test's own, on clocks the test moves.
struct Dog {
    // One call to post, left unfinished. The test decides the outcome later by calling
    // `completion` with the delivered tokens and then the failed ones.
    struct Sent {
        std::vector<std::string> to;
        PushMessage english;
        PushNotifier::Posted completion;
    };
    TestFolder remote;
    double seconds = 0;   // wall clock, from noon
    // Moves apart from the wall clock: uptime spaces the check-ins, while wall time dates the
    // record and spaces the repeated notices of return.
    double uptime = 1000;
    Date boot = at(-3600);
    std::optional<std::uint64_t> unsafe = 3;
    bool onUPS = false;
    bool enabled = true;
    std::vector<Watchdog::Registration> registrations;
    std::vector<Sent> sent;
    std::vector<std::string> toRelay;
    std::unique_ptr<Watchdog> dog;

    // The functions capture `this` and read the members when called, so a test can change them
    // while the watchdog runs. For the same reason the Dog must stay where it is after this call.
    Watchdog& make() {
        Watchdog::Seams s;
        s.now = [this] { return at(seconds); };
        s.bootTime = [this] { return boot; };
        s.unsafeShutdowns = [this] { return unsafe; };
        s.onUPSBattery = [this] { return onUPS; };
        s.uptime = [this] { return uptime; };
        s.folder = remote.path();
        s.enabled = [this] { return enabled; };
        s.registrations = [this] { return registrations; };
        s.macName = [] { return std::string("Studio"); };
        s.zone = [] { return std::string("UTC"); };
        s.post = [this](const std::string& kind, const std::optional<std::string>&, const PushNotifier::Filter& wants,
                        const PushNotifier::Builder& message, PushNotifier::Posted completion) {
            EXPECT_EQ(kind, "watch");
            // The text is built and the filter applied at once, so `to` and `english` show the
            // state at the time of the post, not at its completion.
            Sent one{{}, message(AppLanguage::en), std::move(completion)};
            for (const auto& [id, r] : registrations)
                if (wants(r)) one.to.push_back(r.token);
            sent.push_back(std::move(one));
        };
        dog = std::make_unique<Watchdog>(s);
        return *dog;
    }
    std::function<void(std::string)> send() {
        return [this](std::string text) { toRelay.push_back(std::move(text)); };
    }
    // A missing or undecodable file gives a default Record, so a test sees default values here and
    // no error.
    Watchdog::Record record() {
        return Json::fromJson<Watchdog::Record>(Files::read(remote / "watchdog.json").value_or(""), Json::Form::wire)
            .value_or(Watchdog::Record{});
    }
};

TEST(Watchdog, ACheckInCarriesASealedUnreachableNoticePerWatchingPhoneAtMostOnceAMinute) {
    Dog d;
    Phone phone;
    d.registrations = {phone.registration("t1", "en", 7)};
    Watchdog& w = d.make();
    std::optional<std::string> first = w.checkIn();
    ASSERT_TRUE(first);
    nlohmann::json j = nlohmann::json::parse(*first);
    ASSERT_EQ(j.size(), 1u);
    ASSERT_EQ(j.at("watch").size(), 1u);
    const nlohmann::json& box = j.at("watch").at("boxes").at(0);
    EXPECT_EQ(j.at("watch").at("boxes").size(), 1u);
    EXPECT_EQ(box.size(), 4u);
    EXPECT_EQ(box.at("device"), "t1");
    EXPECT_EQ(box.at("environment"), "production");
    EXPECT_EQ(box.at("minutes"), 5);  // 7 is not a choice
    // The notice is written and sealed at check-in, so its "Since 12:00" is already fixed when the
    // relay gets it.
    std::optional<PushMessage> opened = PushBox::open(box.at("payload").get<std::string>(), phone.key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->title, "Studio is unreachable");
    EXPECT_EQ(opened->body, "Since 12:00. Power, internet, or the Mac was turned off. You'll hear when it's back.");
    EXPECT_TRUE(d.record().armed);
    // Parsing does not preserve the order of members, so the raw text is compared too.
    EXPECT_EQ(first->find("{\"watch\":{\"boxes\":[{\"device\":\"t1\",\"environment\":\"production\",\"minutes\":5,"),
              0u);

    // One second short of the minute, with nothing else changed.
    d.uptime += 59;
    EXPECT_FALSE(w.checkIn());  // nothing changed
    d.registrations = {phone.registration("t1", "ru", 7)};
    std::optional<std::string> changed = w.checkIn();  // a changed language goes at once
    ASSERT_TRUE(changed);
    std::optional<PushMessage> russian = PushBox::open(
        nlohmann::json::parse(*changed).at("watch").at("boxes").at(0).at("payload").get<std::string>(), phone.key);
    ASSERT_TRUE(russian);
    EXPECT_EQ(russian->title, "Studio не на связи");
    // The minute runs from the check-in that carried the changed language, not from the first one.
    d.uptime += 60;
    EXPECT_TRUE(w.checkIn());  // a minute later, again

    std::vector<Watchdog::Registration> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(phone.registration("t" + std::to_string(i)));
    d.registrations = ten;
    nlohmann::json many = nlohmann::json::parse(w.checkIn().value_or("{}"));
    ASSERT_EQ(many.at("watch").at("boxes").size(), 8u);
    // Of the ten tokens t0 to t9 only eight fit, and the first box is for t2: the earliest
    // registrations are the ones left out.
    EXPECT_EQ(many.at("watch").at("boxes").at(0).at("device"), "t2");
}

TEST(Watchdog, WhenNobodyWatchesTheSwitchIsDisarmedOnceAndGivenUpAfterADay) {
    Dog d;
    Phone phone;
    d.registrations = {phone.registration("t1")};
    Watchdog& w = d.make();
    ASSERT_TRUE(w.checkIn());
    w.noteWatchOk(1);
    EXPECT_EQ(d.record().lastCheckIn, at(0));
    w.disarm();  // a 200 to a check-in with boxes changes nothing
    EXPECT_TRUE(d.record().armed);

    d.registrations.clear();
    EXPECT_EQ(w.checkIn(), std::optional<std::string>("{\"watch\":{\"boxes\":[]}}"));
    // The time of the first empty check-in is saved, and the switch counts as armed until the
    // relay has answered that check-in.
    EXPECT_EQ(d.record().disarmSince, at(0));
    EXPECT_TRUE(w.isArmed());
    w.disarm();  // the POST of the empty check-in was answered 200
    EXPECT_FALSE(d.record().armed);
    EXPECT_FALSE(w.isArmed());
    // More than a minute has passed, so the missing check-in cannot be put down to the spacing.
    d.uptime += 61;
    EXPECT_FALSE(w.checkIn());  // unarmed: nothing to disarm

    // A disarm the relay never confirms is given up after a day.
    d.registrations = {phone.registration("t1")};
    d.uptime += 61;
    ASSERT_TRUE(w.checkIn());
    d.registrations.clear();
    ASSERT_TRUE(w.checkIn());
    // One second over a day since the empty check-in. The watchdog stops asking and marks itself
    // unarmed without an answer.
    d.seconds += 86'401;
    d.uptime += 61;
    EXPECT_FALSE(w.checkIn());
    EXPECT_FALSE(d.record().armed);

    // Remote access off counts as nobody watching.
    d.registrations = {phone.registration("t1")};
    d.uptime += 61;
    ASSERT_TRUE(w.checkIn());
    d.enabled = false;
    EXPECT_EQ(w.checkIn(), std::optional<std::string>("{\"watch\":{\"boxes\":[]}}"));
}

TEST(Watchdog, AStopOnUpsBatteryLeavesTheSwitchArmedAnythingElsePausesIt) {
    // Only a stop while on battery sends no pause: the power is probably failing, and the phones
    // should then hear that the machine is gone.
    const struct {
        bool stopping;
        bool onUPS;
        bool pauses;
    } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
    for (const auto& c : cases) {
        Dog d;
        Phone phone;
        d.registrations = {phone.registration("t1")};
        d.onUPS = c.onUPS;
        Watchdog& w = d.make();
        ASSERT_TRUE(w.checkIn());
        std::optional<std::string> paused = w.pause(c.stopping);
        EXPECT_EQ(paused.has_value(), c.pauses) << c.stopping << c.onUPS;
        // The fallback equals the expected text, so this compares the content only when there is a
        // pause; the line before checks whether there is one.
        EXPECT_EQ(paused.value_or("{\"watch\":{\"pause\":true}}"), "{\"watch\":{\"pause\":true}}");
        // True in all four cases: a pause silences the switch but does not disarm it.
        EXPECT_TRUE(d.record().armed);
        // Gets past the one-minute spacing, so that the silence below comes from pause().
        d.uptime += 61;
        EXPECT_FALSE(w.checkIn());  // paused until the wake
        w.resume();
        EXPECT_TRUE(w.checkIn());
    }
}

TEST(Watchdog, ARebootMovesTheUnsafeCountAndASmallBootCorrectionDoesNot) {
    Dog d;
    Phone phone;
    d.registrations = {phone.registration("t1")};
    Watchdog& w = d.make();
    ASSERT_TRUE(w.checkIn());  // saves this boot's record
    EXPECT_EQ(d.record().unsafe, 3u);
    d.unsafe = 4;
    d.boot = at(-3600 + 120);  // a clock correction
    // A boot time 120 s later still counts as the same boot, so the new count of 4 is not taken
    // over.
    EXPECT_EQ(w.currentRecord().unsafe, 3u);
    EXPECT_FALSE(w.currentRecord().previousUnsafe);
    d.boot = at(-3600 + 600);  // a reboot
    Watchdog::Record moved = w.currentRecord();
    // A shift of 600 s is a new boot: the saved 3 becomes previousUnsafe and the 4 read now
    // becomes unsafe. That pair later tells a power failure from a normal restart.
    EXPECT_EQ(moved.previousUnsafe, 3u);
    EXPECT_EQ(moved.unsafe, 4u);
    EXPECT_EQ(moved.boot, d.boot);
    // The armed switch carries over, because the phones are still waiting for news from before the
    // reboot.
    EXPECT_TRUE(moved.armed);
}

// Whether `folder` holds `name` set aside with these bytes.
bool keptAside(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.path().filename().string().rfind(name + ".bad-", 0) == 0 && Files::read(item.path()) == bytes)
            return true;
    return false;
}

TEST(Watchdog, AnUndecodableRecordOrOutageIsSetAsideBeforeItIsWrittenAgain) {
    Dog d;
    Phone phone;
    d.registrations = {phone.registration("t1")};
    // Both files hold JSON that breaks off. Each must be moved aside with its bytes intact before
    // a new one takes its place.
    ASSERT_TRUE(Files::writeAtomically(d.remote / "watchdog.json", "{\"boot\":"));
    ASSERT_TRUE(Files::writeAtomically(d.remote / "watch-back.json", "[\"told\""));
    Watchdog& w = d.make();
    ASSERT_TRUE(w.checkIn());
    EXPECT_TRUE(d.record().armed);
    EXPECT_TRUE(keptAside(d.remote.path(), "watchdog.json", "{\"boot\":"));
    // The start of the outage is passed in milliseconds since 1970, hence the factor 1000.
    w.tellBack({"t1"}, Clock::secondsSince1970(at(-15 * 60)) * 1000, d.send());
    ASSERT_EQ(d.sent.size(), 1u);
    d.sent[0].completion({"t1"}, {});
    EXPECT_TRUE(keptAside(d.remote.path(), "watch-back.json", "[\"told\""));
    std::optional<std::string> back = Files::read(d.remote / "watch-back.json");
    ASSERT_TRUE(back);
    EXPECT_EQ(nlohmann::json::parse(*back, nullptr, false).value("told", nlohmann::json()), (nlohmann::json{"t1"}));
}

TEST(Watchdog, TheCauseFollowsTheBootAndTheUnsafeCounts) {
    Watchdog::Record r;
    r.boot = at(0);
    // The second argument is the start of the outage. A boot at or before it means that the
    // machine kept running, so only the link was lost.
    EXPECT_EQ(Watchdog::cause(r, at(10)), Watchdog::Cause::link);
    EXPECT_EQ(Watchdog::cause(r, at(0)), Watchdog::Cause::link);
    // The boot is now later than the start, but without counts to compare the cause stays at a
    // plain reboot.
    EXPECT_EQ(Watchdog::cause(r, at(-10)), Watchdog::Cause::booted);
    r.previousUnsafe = 12;
    r.unsafe = 13;
    // A count grown from 12 to 13 means that the run before ended unexpectedly; equal counts, as
    // below, mean an orderly restart.
    EXPECT_EQ(Watchdog::cause(r, at(-10)), Watchdog::Cause::power);
    r.previousUnsafe = 13;
    EXPECT_EQ(Watchdog::cause(r, at(-10)), Watchdog::Cause::restart);
}

TEST(Watchdog, BackNoticesGoOnceToTheNotifiedWatchersAndTheRelayHearsWhoIsSettled) {
    Dog d;
    Phone a, b, quiet;
    d.registrations = {a.registration("ta"), b.registration("tb")};
    Watchdog& w = d.make();
    const double since = Clock::secondsSince1970(at(-15 * 60)) * 1000;  // 11:45, after this boot
    w.tellBack({"ta", "tb", "tq"}, since, d.send());
    // tq no longer watches: settled at once without a notice.
    ASSERT_EQ(d.toRelay.size(), 1u);
    // The cast drops the fraction that to_string would print for a double.
    EXPECT_EQ(d.toRelay[0], "{\"watch\":{\"told\":{\"devices\":[\"tq\"],\"since\":" +
                                std::to_string(static_cast<std::int64_t>(since)) + "}}}");
    ASSERT_EQ(d.sent.size(), 1u);
    EXPECT_EQ(d.sent[0].to, (std::vector<std::string>{"ta", "tb"}));
    EXPECT_EQ(d.sent[0].english.title, "Studio is back");
    EXPECT_EQ(d.sent[0].english.body, "The Mac kept running; the connection dropped (11:45\u201312:00).");

    // Repeated while the post runs: the in-flight tokens are skipped.
    w.tellBack({"ta", "tb", "tq"}, since, d.send());
    // No second post for ta and tb, but tq is reported to the relay again, since the relay still
    // asked about it.
    EXPECT_EQ(d.sent.size(), 1u);
    ASSERT_EQ(d.toRelay.size(), 2u);
    EXPECT_NE(d.toRelay[1].find("[\"tq\"]"), std::string::npos);

    // ta was delivered and tb failed, so only ta is reported as settled.
    d.sent[0].completion({"ta"}, {"tb"});
    ASSERT_EQ(d.toRelay.size(), 3u);
    EXPECT_NE(d.toRelay[2].find("[\"ta\"]"), std::string::npos);
    EXPECT_TRUE(w.drain(30));

    // tb failed once: not again for 55 s.
    d.seconds += 30;
    w.tellBack({"ta", "tb"}, since, d.send());
    // 30 s after the failure it is too early for tb, and ta has had its notice. The next 30 s make
    // 60, which is past the wait.
    EXPECT_EQ(d.sent.size(), 1u);
    d.seconds += 30;
    w.tellBack({"ta", "tb"}, since, d.send());
    ASSERT_EQ(d.sent.size(), 2u);
    EXPECT_EQ(d.sent[1].to, std::vector<std::string>{"tb"});

    // Seven more failures settle it.
    for (int failure = 2; failure <= 8; ++failure) {
        // The first failure came above, so this loop brings the total to eight. Each jump of 4000
        // s outlasts the wait, and after failure 2 the new post is the third, hence `failure + 1`.
        // After the eighth nothing more is posted.
        d.sent.back().completion({}, {"tb"});
        d.seconds += 4000;
        if (failure < 8) {
            w.tellBack({"tb"}, since, d.send());
            ASSERT_EQ(d.sent.size(), static_cast<std::size_t>(failure + 1));
        }
    }
    EXPECT_NE(d.toRelay.back().find("[\"tb\"]"), std::string::npos);
    std::optional<std::string> back = Files::read(d.remote / "watch-back.json");
    ASSERT_TRUE(back);
    // The list is sorted, as tq was settled first and yet stands last. tb is in it although no
    // notice reached it: given up counts as settled.
    EXPECT_EQ(nlohmann::json::parse(*back).at("told"), (nlohmann::json{"ta", "tb", "tq"}));
}

TEST(Watchdog, AnOutageOverADayOldIsSettledWithoutANoticeAndABootGivesItsCause) {
    Dog d;
    Phone a;
    d.registrations = {a.registration("ta")};
    Watchdog& w = d.make();
    // 25 hours old, so the relay is told that the device is settled and no notice is posted.
    w.tellBack({"ta"}, Clock::secondsSince1970(at(-25 * 3600)) * 1000, d.send());
    EXPECT_TRUE(d.sent.empty());
    ASSERT_EQ(d.toRelay.size(), 1u);

    // Booted during the outage, with the unsafe count grown since the boot before.
    Watchdog::Record before;
    // The saved boot is at 10:00, the outage starts at 10:30 and the current boot is at 11:00.
    // With the count grown from 2 to 3 the cause is a power failure.
    before.boot = at(-7200);
    before.unsafe = 2;
    before.unsafeRead = true;
    // Written while the watchdog is already running, so the call below must take the record from
    // disk to see it.
    ASSERT_TRUE(Files::writeAtomically(d.remote / "watchdog.json",
                                       Json::toJson(before, Json::Form::wire).value_or("")));
    d.unsafe = 3;
    w.tellBack({"ta"}, Clock::secondsSince1970(at(-5400)) * 1000, d.send());
    ASSERT_EQ(d.sent.size(), 1u);
    EXPECT_EQ(d.sent[0].english.body,
              "Power seems to have been out: it booted at 11:00 after an unexpected shutdown.");
    EXPECT_EQ(d.record().previousUnsafe, 2u);
}

TEST(Watchdog, NoticeTexts) {
    EXPECT_EQ(Watchdog::unreachableNotice(AppLanguage::ru, "Studio", "14:05").body,
              "С 14:05. Причина может быть в питании, интернете или Mac выключили. Сообщу, когда вернётся.");
    PushMessage he = Watchdog::unreachableNotice(AppLanguage::he, "Studio", "14:05");
    // The title opens with a right-to-left mark and the name sits between isolate marks, so a
    // Latin name does not upset the order of the Hebrew around it.
    EXPECT_EQ(he.title, "\u200F\u2068Studio\u2069 לא זמין");
    EXPECT_EQ(he.body.rfind("מאז 14:05.", 0), 0u);
    // The range of times is isolated as left-to-right, or its two ends could appear swapped in
    // Hebrew text.
    EXPECT_EQ(Watchdog::backNotice(AppLanguage::he, "Studio", Watchdog::Cause::link, "09:00", "03.06 23:50", "00:10").body,
              "ה-Mac המשיך לפעול; החיבור נותק (\u206603.06 23:50\u201300:10\u2069).");
    // The outage times are empty here because this text uses only the boot time; the text for a
    // lost link uses only the outage times.
    EXPECT_EQ(Watchdog::backNotice(AppLanguage::en, "Studio", Watchdog::Cause::restart, "03.06 23:58", "", "").body,
              "It restarted at 03.06 23:58 (normal shutdown or update).");
    EXPECT_EQ(Watchdog::backNotice(AppLanguage::ru, "Studio", Watchdog::Cause::booted, "09:00", "", "").body,
              "Mac перезагрузился в 09:00.");
    // 12 hours and 2 minutes before noon is 23:58 of the day before, so the date goes in front. A
    // time on the same day is given as hours and minutes alone.
    EXPECT_EQ(Watchdog::timeText(at(-12 * 3600 - 120), noon, "UTC"), "03.06 23:58");
    // 11:59 UTC is 14:59 in Jerusalem, which is three hours ahead in June.
    EXPECT_EQ(Watchdog::timeText(at(-60), noon, "Asia/Jerusalem"), "14:59");
}

TEST(RunMark, AnotherBootsRunStillMarkedRunningCountsOneUnexpectedEnd) {
    TestFolder remote;
    // Without a mark the count is unknown, which is not the same as 0; the first start makes it 0.
    EXPECT_FALSE(RunMark::unsafeShutdowns(remote.path()));
    RunMark::start(remote.path(), "boot-1");
    EXPECT_EQ(RunMark::unsafeShutdowns(remote.path()), 0u);
    RunMark::start(remote.path(), "boot-1");  // the host restarted in the same boot
    EXPECT_EQ(RunMark::unsafeShutdowns(remote.path()), 0u);
    RunMark::start(remote.path(), "boot-2");  // the power went
    // The run of boot-1 is still marked as running and the boot id differs, so it counts as one
    // unexpected end.
    EXPECT_EQ(RunMark::unsafeShutdowns(remote.path()), 1u);
    RunMark::shutdown(remote.path());
    // The later stop must not overwrite "shutdown", which says more about how the run ended.
    RunMark::stop(remote.path());  // the host stopped as the system went down
    EXPECT_EQ(nlohmann::json::parse(Files::read(remote / "run-mark.json").value_or(""), nullptr, false).value("state", ""),
              "shutdown");
    RunMark::start(remote.path(), "boot-3");
    RunMark::stop(remote.path());
    RunMark::start(remote.path(), "boot-4");
    // Both boot-2 and boot-3 ended with a mark, so the count stays at the one from boot-1.
    EXPECT_EQ(RunMark::unsafeShutdowns(remote.path()), 1u);
    EXPECT_FALSE(RunMark::bootID().empty());
}

}  // namespace
}  // namespace watchdogTest
