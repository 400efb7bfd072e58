// What the queue views say, worked out without a screen: job rows (symbols, statuses,
// controls, wait reasons, moves), the header and remainder, finished rows (outcome words,
// durations, end times), the health score and the simulator devices.

#include "Tavrin_Kelvane/Queue/FinishedRows.hpp"
#include "Tavrin_Kelvane/Queue/HealthTexts.hpp"
#include "Tavrin_Kelvane/Queue/JobRows.hpp"
#include "Tavrin_Kelvane/Queue/SimulatorRows.hpp"
#include "Tavrin_Kelvane/Queue/WaitReasonText.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace queueRowsTest {
namespace {

// A fixed instant in place of the real clock, so every age in these tests is a plain subtraction
// and the minute counts never depend on when the test runs.
constexpr double base = 1'800'000'000.0;
Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }
const Date now = at(base);

// Leaves the state at its default, which the tests rely on to count as waiting. A larger age means
// an earlier creation time and so an earlier place in the queue: 300 s stands before 200 s.
QueueTicket waiting(const std::string& id, double ageSeconds, std::string folder = "/work/app") {
    QueueTicket t;
    t.id = id;
    t.holder = 4242;
    t.label = "build " + id;
    t.folder = std::move(folder);
    t.created = at(base - ageSeconds);
    t.seen = now;
    return t;
}

// Creation is put 30 s before the start so the two times can't be confused. running("R", 59) must
// read 0 minutes; counted from creation it would be 89 s and read 1 minute.
QueueTicket running(const std::string& id, double startedAgo) {
    QueueTicket t = waiting(id, startedAgo + 30);
    t.state = QueueTicket::State::running;
    t.started = at(base - startedAgo);
    return t;
}

// Takes the ticket by value, so the change lands on a copy. Shared const tickets can be varied for
// one check without disturbing the checks after it.
template <class F> QueueTicket with(QueueTicket t, F change) {
    change(t);
    return t;
}

// The argument is the age of the check, not the length of the outage. It lets the tests stand on
// both sides of the 600 s limit.
SimHealth downSince(double checkedAgo) {
    SimHealth h;
    h.state = SimHealth::State::notResponding;
    h.checked = at(base - checkedAgo);
    return h;
}

// The waiting count is taken from the queue passed here, so that list, as well as the ticket,
// decides whether the row can be moved. The ticket and its copy in the queue may differ, and the
// ticket need not be in the queue at all.
JobRows::Row rowOf(const QueueTicket& t, const std::vector<QueueTicket>& queue,
                   const std::optional<SimHealth>& health = std::nullopt) {
    return JobRows::row(t, queue, health, JobRows::waitingCount(queue), now);
}

}  // namespace

TEST(QueueRows, StatusSymbolAndTextFollowTheTicket) {
    // The Unicode marks FSI and PDI isolate a machine name from the text around it. Without them a
    // right-to-left name could reorder the Russian words and the minutes on the line.
    const std::string fsi = "\u2068", pdi = "\u2069";
    const struct {
        const char* name;
        QueueTicket ticket;
        const char* symbol;
        Tint tint;
        std::string status;
        bool lost;
    } cases[] = {
        {"waiting", waiting("W", 125), "clock", Tint::secondary, "ждёт 2 мин", false},
        {"running", running("R", 59), "play.circle.fill", Tint::green, "идёт 0 мин", false},
        {"on another machine", with(running("R", 600), [](QueueTicket& t) { t.runnerName = "Studio"; }),
         "play.circle.fill", Tint::green, "идёт 10 мин · на " + fsi + "Studio" + pdi, false},
        {"cooling on another machine",
         with(running("R", 600),
              [](QueueTicket& t) {
                  // With a runner and a heat pause the line gives the place and the cooling word,
                  // and the minutes drop out, although the job has run for 600 s.
                  t.runnerName = "Studio";
                  t.remoteState = RemoteState::running;
                  t.remotePaused = "heat";
              }),
         "pause.circle.fill", Tint::secondary, "на " + fsi + "Studio" + pdi + " · остывает", false},
        {"paused for another reason",
         with(running("R", 600),
              [](QueueTicket& t) {
                  // The remote state is left unset here: a pause mark together with a runner name
                  // is enough for the paused wording. A reason other than heat gets the general
                  // word for a pause.
                  t.runnerName = "Studio";
                  t.remotePaused = "owner";
              }),
         "pause.circle.fill", Tint::secondary, "на " + fsi + "Studio" + pdi + " · пауза", false},
        {"paused without a place", with(running("R", 600), [](QueueTicket& t) { t.remotePaused = "heat"; }),
         "pause.circle.fill", Tint::secondary, "идёт 10 мин", false},
        // A lost link shows the green symbol even when paused, and no runner.
        {"link lost",
         with(running("R", 600),
              [](QueueTicket& t) {
                  // All three remote fields are set at once to show which one wins. The minutes
                  // still count from the start, and this is the one case that expects the lost
                  // link flag.
                  t.runnerName = "Studio";
                  t.remoteState = RemoteState::lost;
                  t.remotePaused = "heat";
              }),
         "play.circle.fill", Tint::green, "идёт 10 мин", true},
        {"guest", with(running("R", 120), [](QueueTicket& t) { t.guest = "Air"; }), "play.circle.fill", Tint::green,
         "идёт 2 мин · от " + fsi + "Air" + pdi, false},
        {"runner before guest",
         with(running("R", 120),
              [](QueueTicket& t) {
                  // Both names are set, and the line has room for one: the runner is shown and the
                  // guest is left out.
                  t.guest = "Air";
                  t.runnerName = "Studio";
              }),
         "play.circle.fill", Tint::green, "идёт 2 мин · на " + fsi + "Studio" + pdi, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ticket is alone in its queue and no simulator health is given, so the text depends
        // on the ticket's own fields.
        const JobRows::Row row = rowOf(c.ticket, {c.ticket});
        EXPECT_EQ(row.symbol, c.symbol);
        EXPECT_EQ(row.symbolTint, c.tint);
        EXPECT_EQ(row.status, JobRows::Row::Status::text);
        EXPECT_EQ(row.statusText, c.status);
        EXPECT_EQ(row.lostLink, c.lost);
    }
}

TEST(QueueRows, SilentBeforeWaitingForSimulatorsBeforeTheStatus) {
    // Minutes are cut, not rounded: 659 s is one second short of 11 minutes and reads 10. The job
    // has run for 15 minutes, so the number also proves that silence is measured and not running
    // time.
    const QueueTicket silent = with(running("S", 900), [](QueueTicket& t) { t.silentSeconds = 659; });
    JobRows::Row row = rowOf(silent, {silent});
    EXPECT_EQ(row.status, JobRows::Row::Status::silent);
    EXPECT_EQ(row.statusText, "молчит 10 мин");
    EXPECT_EQ(row.statusTooltip, "Уже 10 мин задача не грузит процессор и диск и ничего не выводит. Возможно, она "
                                 "зависла: остановите её, если так.");

    // Both parts are needed for this status: a ticket that asks for the simulator and a recent
    // verdict that the service doesn't respond. At 599 s the verdict still counts.
    const QueueTicket sim = with(waiting("M", 60), [](QueueTicket& t) { t.needs = std::vector<std::string>{"simulator"}; });
    row = rowOf(sim, {sim}, downSince(599));
    EXPECT_EQ(row.status, JobRows::Row::Status::waitsForSimulators);
    EXPECT_EQ(row.statusText, "ждёт симуляторы");
    EXPECT_EQ(row.statusTooltip, "Задаче нужны симуляторы, а их служба не отвечает. Задача начнётся сама, когда служба "
                                 "ответит; остальные задачи идут мимо неё.");
    // A verdict 600 s old is no longer believed.
    EXPECT_EQ(rowOf(sim, {sim}, downSince(600)).statusText, "ждёт 1 мин");
    // Silence wins over waiting for simulators.
    const QueueTicket both = with(sim, [](QueueTicket& t) { t.silentSeconds = 120; });
    EXPECT_EQ(rowOf(both, {both}, downSince(10)).status, JobRows::Row::Status::silent);
}

TEST(QueueRows, ControlsFollowTheStateAndTheWaitingCount) {
    const QueueTicket r = running("R", 60), a = waiting("A", 300), b = waiting("B", 200);
    // The queue holds one running and one waiting ticket, so the waiting count is 1 for both rows
    // built from it.
    JobRows::Row row = rowOf(r, {r, a});
    EXPECT_TRUE(row.running);
    EXPECT_FALSE(row.waiting);
    EXPECT_FALSE(row.movable);
    // One waiting ticket: no move menu.
    row = rowOf(a, {r, a});
    EXPECT_TRUE(row.waiting);
    EXPECT_FALSE(row.movable);
    // The waiting count includes tickets a limit hides.
    const JobRows::Section limited = JobRows::section({a, b}, std::nullopt, false, false, 1, now);
    ASSERT_EQ(limited.rows.size(), 1u);
    EXPECT_TRUE(limited.rows[0].movable);
}

TEST(QueueRows, MovesAreEnabledOnlyWhereTheyChangeTheOrder) {
    using M = std::array<bool, 4>;  // first, up, down, last
    // The ages fall from a to c, so creation order is a, b, c, and the expected flags below follow
    // from that.
    const QueueTicket a = waiting("A", 300), b = waiting("B", 200), c = waiting("C", 100);
    const QueueTicket forced = with(waiting("F", 400), [](QueueTicket& t) { t.forced = true; });
    // At the front, first and up would change nothing, so they are off; down and last are on. The
    // next line is the mirror case at the back, and b between two others gets all four.
    EXPECT_EQ(rowOf(a, {a, b}).moves, (M{false, false, true, true}));
    EXPECT_EQ(rowOf(b, {a, b}).moves, (M{true, true, false, false}));
    EXPECT_EQ(rowOf(b, {a, b, c}).moves, (M{true, true, true, true}));
    // A forced ticket gets no moves even with two ordinary tickets waiting behind it.
    EXPECT_EQ(rowOf(forced, {forced, a, b}).moves, (M{false, false, false, false}));

    // The same answer as reordering a copy of the queue, for a mixed queue: running,
    // cancelled and forced tickets, ranks, and equal keys.
    const QueueTicket e1 = waiting("E1", 50), e2 = waiting("E2", 50);
    const std::vector<QueueTicket> mixed{
        running("R", 60), with(waiting("X", 500), [](QueueTicket& t) { t.cancelled = true; }), forced, a, b, c,
        with(waiting("K", 10), [](QueueTicket& t) { t.rank = 0; }), e1, e2};
    for (const QueueTicket& t : mixed) {
        // The comparison covers waiting tickets; the running one is passed over.
        if (!isWaiting(t)) continue;
        M expected{};
        // The flags are matched by position, so the row's array must keep the order of allMoves.
        // The array has four places, and this loop relies on allMoves having no more than that.
        for (std::size_t i = 0; i < JobQueue::allMoves.size(); ++i)
            expected[i] = JobQueue::canMove(mixed, t.id, JobQueue::allMoves[i]);
        EXPECT_EQ(rowOf(t, mixed).moves, expected) << t.id;
    }
}

TEST(QueueRows, TheReasonLineShowsUnderAWaitingTicketNotForced) {
    const QueueTicket w = with(waiting("W", 60), [](QueueTicket& t) {
        t.waitReason = "running";
        t.waitCount = 2;
    });
    EXPECT_EQ(rowOf(w, {w}).reason, "ждёт: уже идут задачи (2)");
    // The queue still holds the ticket that isn't forced, so the missing reason shows that the row
    // reads this flag from the ticket it is given.
    EXPECT_EQ(rowOf(with(w, [](QueueTicket& t) { t.forced = true; }), {w}).reason, std::nullopt);
    // The count of 2 is still set here, but the processor sentence has no place for it.
    EXPECT_EQ(rowOf(with(w, [](QueueTicket& t) { t.waitReason = "cpu"; }), {w}).reason, "ждёт: процессор занят");
}

TEST(QueueRows, WaitReasonSentences) {
    // Two reasons carry a count, running and outsideSimulators, and a missing count reads as 0.
    // For settling and simulatorCap a given count is ignored. A key without a sentence gives no
    // text instead of an empty one, and matching is case-sensitive: "Running" finds nothing.
    const struct {
        std::optional<std::string> reason;
        std::optional<std::int64_t> count;
        std::optional<std::string> text;
    } cases[] = {
        {"running", 2, "ждёт: уже идут задачи (2)"},
        {"running", std::nullopt, "ждёт: уже идут задачи (0)"},
        {"outsideSimulators", 3, "ждёт: симуляторы вне очереди (3)"},
        {"settling", 9, "ждёт: начатая задача ещё набирает нагрузку"},
        {"cpu", std::nullopt, "ждёт: процессор занят"},
        {"thermal", std::nullopt, "ждёт: Mac перегрет"},
        {"memory", std::nullopt, "ждёт: не хватает памяти"},
        {"disk", std::nullopt, "ждёт: мало места на диске"},
        {"load", std::nullopt, "ждёт: Mac занят"},
        {"simulatorCap", 1, "ждёт: лимит задач с симулятором"},
        {"simulatorService", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"Running", std::nullopt, std::nullopt},
        {std::nullopt, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.value_or("(none)"));
        EXPECT_EQ(waitReasonText(c.reason, c.count), c.text);
    }
}

TEST(QueueRows, HeaderRowsAndRemainder) {
    const QueueTicket a = waiting("A", 50), b = waiting("B", 40), c = waiting("C", 30), d = waiting("D", 20),
                      e = waiting("E", 10);
    const std::vector<QueueTicket> five{a, b, c, d, e};
    // An empty queue still gets its header, with a count of 0. The first flag asks for a header;
    // the second adds the count and the arrow, as the two checks below show.
    JobRows::Section s = JobRows::section({}, std::nullopt, true, true, std::nullopt, now);
    EXPECT_EQ(s.header, "Очередь ИИ (0) ›");
    EXPECT_TRUE(s.rows.empty());
    EXPECT_EQ(s.remainder, std::nullopt);
    EXPECT_EQ(JobRows::section({}, std::nullopt, true, false, std::nullopt, now).header, "Очередь ИИ");
    EXPECT_EQ(JobRows::section(five, std::nullopt, false, true, std::nullopt, now).header, std::nullopt);

    // The header counts the whole queue while the rows stop at the limit: 5 tickets less 3 rows
    // leave 2 for the remainder.
    s = JobRows::section(five, std::nullopt, true, true, 3, now);
    EXPECT_EQ(s.header, "Очередь ИИ (5) ›");
    EXPECT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.remainder, "Ещё 2");
    // A limit equal to the queue length hides nothing, so there must be no remainder line, not one
    // that says 0.
    s = JobRows::section(five, std::nullopt, false, false, 5, now);
    EXPECT_EQ(s.rows.size(), 5u);
    EXPECT_EQ(s.remainder, std::nullopt);

    // None of the five tickets needs a simulator: the section's flag comes from the health verdict
    // alone, with the same 600 s limit as the rows.
    EXPECT_TRUE(JobRows::section(five, downSince(599), false, false, std::nullopt, now).simulatorsDown);
    EXPECT_FALSE(JobRows::section(five, downSince(600), false, false, std::nullopt, now).simulatorsDown);
    // The verdict is 1 s old, so age can't be what turns the flag off; the different state does.
    SimHealth unavailable = downSince(1);
    unavailable.state = SimHealth::State::unavailable;
    EXPECT_FALSE(JobRows::section(five, unavailable, false, false, std::nullopt, now).simulatorsDown);
}

TEST(QueueRows, JobNamesJoinProjectAndLabel) {
    // The project is the last part of the folder path, and a trailing slash must not make it
    // empty. With no folder the label stands alone, without the separator.
    EXPECT_EQ(rowOf(waiting("A", 0, "/work/app/"), {}).name, "app · build A");
    EXPECT_EQ(rowOf(waiting("A", 0, ""), {}).name, "build A");
    EXPECT_EQ(rowOf(waiting("A", 0, "/work/app/"), {}).nameTooltip, "build A");
}

// All times are seconds before now, so the run time is startedAgo less endedAgo and the wait is
// createdAgo less startedAgo. An empty startedAgo leaves the start unset: the job never started,
// or its start isn't known.
QueueRecord record(QueueRecord::Result result, double createdAgo, std::optional<double> startedAgo, double endedAgo) {
    QueueRecord r;
    r.id = "X";
    r.label = "test";
    r.folder = "/work/app";
    r.created = at(base - createdAgo);
    if (startedAgo) r.started = at(base - *startedAgo);
    r.ended = at(base - endedAgo);
    r.result = result;
    return r;
}

TEST(QueueRows, FinishedRowsSayHowEachJobEnded) {
    // Set explicitly so the end date doesn't follow the language of the machine that runs the
    // test.
    const QLocale locale(QLocale::Russian, QLocale::Russia);
    using R = QueueRecord::Result;
    const struct {
        R result;
        std::optional<std::int32_t> status;
        const char* symbol;
        Tint tint;
        const char* word;
    } outcomes[] = {
        {R::done, std::nullopt, "checkmark.circle", Tint::green, "готово"},
        {R::failed, 2, "exclamationmark.triangle", Tint::orange, "ошибка 2"},
        {R::failed, std::nullopt, "exclamationmark.triangle", Tint::orange, "ошибка 1"},
        {R::removed, std::nullopt, "xmark.circle", Tint::secondary, "убрана вами"},
        {R::gaveUp, std::nullopt, "clock.badge.xmark", Tint::secondary, "не дождалась"},
        {R::timedOut, std::nullopt, "timer", Tint::orange, "остановлена по лимиту времени"},
        {R::stoppedSilent, std::nullopt, "zzz", Tint::orange, "остановлена: молчала, пока её ждали"},
        {R::simulatorDown, std::nullopt, "iphone.slash", Tint::orange, "остановлена: симуляторы не отвечали"},
    };
    for (const auto& o : outcomes) {
        SCOPED_TRACE(o.word);
        // Without a start there is no run time or wait in the line, so the outcome word comes
        // first with little after it.
        QueueRecord r = record(o.result, 100, std::nullopt, 10);
        // The exit status matters for failed jobs; when it is missing the text falls back to error
        // 1, as the third case expects.
        r.status = o.status;
        const FinishedRows::Row row = FinishedRows::row(r, now, locale);
        EXPECT_EQ(row.symbol, o.symbol);
        EXPECT_EQ(row.tint, o.tint);
        // Compares the beginning of the line, because the end time follows the word. Both lengths
        // are in bytes, so Cyrillic letters of two bytes don't upset the cut.
        EXPECT_EQ(row.detail.substr(0, std::string(o.word).size()), o.word);
    }

    // The clock time depends on the local time zone, so it is taken from the same function the row
    // uses. These cases check how the line is put together; the format of the time has its own
    // test.
    const std::string end = FinishedRows::endText(at(base - 10), now, locale);
    // A wait is shown from 60 s on: 359 less 300 is 59 s and is left out, 360 less 300 is shown as
    // 1 minute. The run is 300 less 10, or 290 s, cut to 4 minutes. In the third case 69 less 10
    // is 59 s, under a minute. The removed job waited 490 s, but without a start no wait is given.
    const struct {
        const char* name;
        QueueRecord record;
        std::string detail;
    } details[] = {
        {"waited 59 s", record(R::done, 59 + 300, 300, 10), "готово · шла 4 мин · " + end},
        {"waited 60 s", record(R::done, 60 + 300, 300, 10), "готово · шла 4 мин · ждала 1 мин · " + end},
        {"ran under a minute", record(R::done, 100, 69, 10), "готово · шла < 1 мин · " + end},
        {"95 minutes stay minutes", record(R::done, 95 * 60 + 10, 95 * 60 + 10, 10), "готово · шла 95 мин · " + end},
        {"removed before it started", record(R::removed, 500, std::nullopt, 10), "убрана вами · " + end},
    };
    for (const auto& d : details) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(FinishedRows::row(d.record, now, locale).detail, d.detail);
    }
    QueueRecord remote = record(R::done, 100, std::nullopt, 10);
    // The runner goes to the end of the line, after the time, and here it has no isolating marks
    // around it.
    remote.runnerName = "Studio";
    EXPECT_EQ(FinishedRows::row(remote, now, locale).detail, "готово · " + end + " · Studio");
    EXPECT_EQ(FinishedRows::row(remote, now, locale).name, "app · test");
    EXPECT_EQ(FinishedRows::row(remote, now, locale).tooltip, "test\n/work/app");
}

TEST(QueueRows, ARightToLeftEndDateReadsInItsOwnOrderInsideTheLine) {
    const QLocale hebrew(QLocale::Hebrew, QLocale::Israel);
    // Ended three days ago so that the text carries a date with a Hebrew month name. The isolating
    // marks keep that date from being reordered by the Russian words before it; the Russian end
    // times above get none.
    const QueueRecord r = record(QueueRecord::Result::done, 3 * 86400 + 100, std::nullopt, 3 * 86400);
    const std::string end = FinishedRows::endText(r.ended, now, hebrew);
    EXPECT_EQ(FinishedRows::row(r, now, hebrew).detail, "готово · \u2068" + end + "\u2069");
}

TEST(QueueRows, TheEndTimeCarriesTheDateUnlessItIsToday) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Noon today, local time, and the same time yesterday.
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    const Date today = Clock::fromSecondsSince1970(static_cast<double>(noon.toSecsSinceEpoch()));
    const Date earlier = Clock::fromSecondsSince1970(static_cast<double>(noon.addSecs(-3600).toSecsSinceEpoch()));
    // Steps back by a calendar day, which keeps the local time at 12:00 even across a clock
    // change; taking off 86400 s might not.
    const Date yesterday = Clock::fromSecondsSince1970(static_cast<double>(noon.addDays(-1).toSecsSinceEpoch()));
    // The expected text is built with the locale's own short format, so the test doesn't fix the
    // exact spacing or AM/PM style.
    const std::string time = locale.toString(QTime(11, 0), QLocale::ShortFormat).toStdString();
    EXPECT_EQ(FinishedRows::endText(earlier, today, locale), time);
    const std::string dated = FinishedRows::endText(yesterday, today, locale);
    EXPECT_EQ(dated, locale.toString(noon.addDays(-1).date(), QStringLiteral("d MMM")).toStdString() + " " +
                         locale.toString(QTime(12, 0), QLocale::ShortFormat).toStdString());
}

TEST(QueueRows, AtMostThirtyFinishedRowsInTheOrderGiven) {
    std::vector<QueueRecord> week;
    // 45 records are more than the limit of 30. Later ones ended longer ago, so the list runs
    // newest first, and jobs 0 to 29 must be the ones kept.
    for (int i = 0; i < 45; ++i) {
        QueueRecord r = record(QueueRecord::Result::done, 100 + i, std::nullopt, 10 + i);
        r.label = "job " + std::to_string(i);
        week.push_back(r);
    }
    const std::vector<FinishedRows::Row> rows = FinishedRows::rows(week, now, QLocale());
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows.front().name, "app · job 0");
    EXPECT_EQ(rows.back().name, "app · job 29");
}

TEST(QueueRows, HealthScoreTintsAndTexts) {
    // The scores come in pairs on both sides of each limit: green from 85, yellow from 60, orange
    // from 40, red below. The ends of the scale, 100 and 0, are checked too.
    const struct {
        int score;
        Tint tint;
    } tints[] = {{100, Tint::green}, {85, Tint::green}, {84, Tint::yellow}, {60, Tint::yellow},
                 {59, Tint::orange}, {40, Tint::orange}, {39, Tint::red},    {0, Tint::red}};
    for (const auto& t : tints) EXPECT_EQ(HealthTexts::tint(t.score), t.tint) << t.score;

    Health h;
    h.score = 72;
    // Points first, then the English, Russian and Hebrew reasons; the Hebrew one may be absent.
    // The points add up to 28, which matches the score of 72.
    h.deductions = {{20, "Swap in use", "Используется своп", "נעשה שימוש בזיכרון החלפה"},
                    {8, "Hot CPU", "Процессор горячий", std::nullopt}};
    // The number after the score counts the deductions, not their points: 2, not 28.
    EXPECT_EQ(HealthTexts::button(h), "Здоровье 72 · замечаний: 2");
    // The title speaks the reasons' language: no English reason under a Russian title.
    EXPECT_EQ(HealthTexts::title(h, AppLanguage::ru), "Здоровье Mac: 72 из 100");
    EXPECT_EQ(HealthTexts::title(h, AppLanguage::en), "Mac health: 72 of 100");
    EXPECT_NE(HealthTexts::title(h, AppLanguage::he).find("בריאות ה-Mac"), std::string::npos);
    EXPECT_EQ(HealthTexts::allWell(AppLanguage::en), "All is well");
    EXPECT_EQ(HealthTexts::allWell(AppLanguage::ru), "Всё в порядке");
    // The lines keep the order of the deductions. The points are written with the real minus sign,
    // U+2212, so a plain hyphen would fail here.
    EXPECT_EQ(HealthTexts::lines(h, AppLanguage::ru),
              (std::vector<HealthTexts::Line>{{"Используется своп", "\u221220"}, {"Процессор горячий", "\u22128"}}));
    // A deduction without a Hebrew reason shows the English one.
    EXPECT_EQ(HealthTexts::lines(h, AppLanguage::he)[1].reason, "Hot CPU");
    EXPECT_EQ(HealthTexts::lines(h, AppLanguage::he)[0].reason, "נעשה שימוש בזיכרון החלפה");
}

TEST(QueueRows, SimulatorHolderAndSize) {
    // The size is 1.5 × 1024³ bytes, or 1610612736. The expected 1.5 shows that a gigabyte is
    // counted as 1024³; with 1000³ it would read 1.6. The ull suffix makes the product 64 bits
    // wide, since 3 × 1024³ doesn't fit in a 32-bit int.
    SimLedger::Device d("U", "iPhone 15", false, std::nullopt, now, now, false, 3 * 1024ull * 1024 * 1024 / 2);
    // The second argument is the decimal separator, passed in by the caller, so the same size
    // reads 1,5 here and 1.5 below.
    EXPECT_EQ(SimulatorRows::detail(d, ','), "ваш · 1,5 ГБ");
    d.ai = true;
    d.inJob = true;
    EXPECT_EQ(SimulatorRows::detail(d, '.'), "ИИ, в задаче · 1.5 ГБ");
    // For a device held by the AI the job flag chooses between the two wordings, in a job or
    // outside the queue.
    d.inJob = false;
    EXPECT_EQ(SimulatorRows::detail(d, '.'), "ИИ, вне очереди · 1.5 ГБ");
    EXPECT_EQ(SimulatorRows::failed("iPad"), "Не выключился: iPad");
}

}  // namespace queueRowsTest
