/*
 * Checks how a list of calendar events becomes the day's agenda, and how a meeting link is found
 * in an event's texts. Agenda::day sorts events into one that is soon, a limited rest, a count of
 * those not shown, the all-day ones and the first of tomorrow. The helpers place events by hours
 * from a fixed midnight or by seconds from now, so each limit can be met to the second.
 */
#include "VantorCore/Companion/Agenda.hpp"

#include <gtest/gtest.h>

namespace agendaTest {
namespace {

constexpr double feb2 = 1612224000;  // 2021-02-02 00:00 UTC
// Negative hours reach into the day before, and 24 or more into the next.
Date utc(double hours) { return Clock::fromSecondsSince1970(feb2 + hours * 3600); }
Date in(Date now, double seconds) { return now + std::chrono::milliseconds(static_cast<long long>(seconds * 1000)); }

AgendaEvent meeting(std::string id, Date start, Date end, std::string title = "M", bool allDay = false) {
    AgendaEvent e;
    e.id = std::move(id);
    e.title = std::move(title);
    e.start = start;
    e.end = end;
    e.allDay = allDay;
    return e;
}

std::vector<std::string> ids(const std::vector<AgendaEvent>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.id);
    return out;
}

TEST(Agenda, SoonRestMoreAndTomorrow) {
    const DayCalendar calendar("UTC", 2);
    const Date now = utc(10);
    AgendaEvent declined = meeting("declined", in(now, 300), in(now, 900));
    declined.declined = true;
    AgendaEvent tentative = meeting("tentative", in(now, 3600), in(now, 7200));
    tentative.tentative = true;
    // Deliberately out of order, so the expected order has to come from Agenda::day.
    const std::vector<AgendaEvent> events{
        declined,
        meeting("b-same", in(now, 900), in(now, 1800)),
        meeting("a-same", in(now, 900), in(now, 1800)),
        meeting("late", in(now, 901), in(now, 1800)),
        meeting("began600", in(now, -600), in(now, 600)),
        meeting("ended", utc(8), utc(9)),
        meeting("overnight", utc(-1), utc(11)),
        tentative,
        meeting("tomorrow-late", utc(33), utc(34)),
        meeting("tomorrow-early", utc(25), utc(26)),
        meeting("tomorrow-allday", utc(24), utc(48), "T", true),
        meeting("zeta", utc(0), utc(24), "Zeta", true),
        meeting("alpha", utc(0), utc(24), "Alpha", true),
    };
    const Agenda::Day day = Agenda::day(events, now, 900, 2, true, calendar);
    ASSERT_TRUE(day.soon);
    // Both "same" events start exactly 900 seconds ahead, which still counts as soon; the id
    // breaks the tie. "late" misses the limit by one second.
    EXPECT_EQ(day.soon->id, "a-same");
    // Sorted by start: overnight began at 23:00 the day before and still runs. began600 started
    // exactly 600 seconds ago and is no longer soon, whereas at 599 seconds, as tested below, it
    // would be.
    EXPECT_EQ(ids(day.rest), (std::vector<std::string>{"overnight", "began600"}));
    // Five events are left after soon; two fill the rest and three are counted. The ended and the
    // declined one count nowhere.
    EXPECT_EQ(day.more, 3) << "b-same, late, tentative";
    EXPECT_EQ(ids(day.allDay), (std::vector<std::string>{"alpha", "zeta"}));
    ASSERT_TRUE(day.tomorrow);
    // The earliest event with a time, at 01:00; the all-day one starts at midnight but is passed
    // over.
    EXPECT_EQ(day.tomorrow->id, "tomorrow-early");

    // With no room in the rest, all five go into the count.
    const Agenda::Day none = Agenda::day(events, now, 900, 0, false, calendar);
    EXPECT_TRUE(none.rest.empty());
    EXPECT_EQ(none.more, 5);
    EXPECT_TRUE(none.allDay.empty());

    // A window of 0 seconds still lets a meeting that has just begun be the soon one.
    const Agenda::Day justBegun = Agenda::day({meeting("x", in(now, -599), in(now, 60))}, now, 0, 5, false, calendar);
    ASSERT_TRUE(justBegun.soon);
    EXPECT_EQ(Agenda::day({declined}, now, 900, 5, true, calendar), Agenda::Day{});
}

TEST(Agenda, MinutesRoundUp) {
    const Date now = utc(10);
    // Rounds up on both sides of the start: half a minute ahead is 1, half a minute past is 0, and
    // 1.5 minutes past is -1.
    EXPECT_EQ(Agenda::minutes(meeting("a", in(now, 30), now), now), 1);
    EXPECT_EQ(Agenda::minutes(meeting("a", in(now, -30), now), now), 0);
    EXPECT_EQ(Agenda::minutes(meeting("a", in(now, -90), now), now), -1);
}

TEST(MeetingLinks, FindsTheFirstLinkToAKnownService) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::optional<std::string> link;
    } cases[] = {
        {"in parentheses before a stop", {"Join (https://us02web.zoom.us/j/123?pwd=x)."}, "https://us02web.zoom.us/j/123?pwd=x"},
        {"ends a sentence", {"Link: https://meet.google.com/abc-defg-hij."}, "https://meet.google.com/abc-defg-hij"},
        {"capital scheme", {"HTTPS://Teams.Microsoft.com/l/meetup"}, "HTTPS://Teams.Microsoft.com/l/meetup"},
        {"skips http, users and strangers",
         {"http://zoom.us/j/1 https://me@zoom.us/j/2 https://notzoom.us/j/3 https://example.com",
          "<https://company.webex.com/meet/x>"},
         "https://company.webex.com/meet/x"},
        {"with a port", {"https://whereby.com:443/room"}, "https://whereby.com:443/room"},
        {"none", {"no link", ""}, std::nullopt},
    };
    // Hosts match regardless of case and by whole labels: us02web.zoom.us passes, notzoom.us does
    // not. The link comes back as written, without the bracket or full stop that follows it. If
    // one text holds no usable link, the next is searched.
    for (const Case& c : cases) EXPECT_EQ(MeetingLinks::first(c.texts), c.link) << c.name;
    AgendaEvent e;
    e.texts = {"https://facetime.apple.com/join#v=1"};
    EXPECT_EQ(e.link(), "https://facetime.apple.com/join#v=1");
}

}  // namespace
}  // namespace agendaTest
