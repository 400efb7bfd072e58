/*
 * Checks how a connection gets its host name. NameMatcher collects the hashes that each process
 * was seen asking for, and name() combines those close in time to the connection with the
 * addresses that the dictionary lists for each name. The order of calls matters: add() also clears
 * out old records, while name() looks only at what is left. The times in these tests are therefore
 * chosen to place records just inside or outside a limit.
 */
#include "VantorCore/NetTrail/NameMatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace nameMatcherTest {
namespace {

Date at(double seconds) {
    return Date{} + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(1'800'000'000.0 + seconds));
}

// For valid addresses only, as the result is dereferenced without a check.
NetAddress ip(const std::string& text) { return *NetAddress::parse(text); }

// a.example and b.example share 192.0.2.99; c.example is 192.0.2.3 only.
NameDictionary dictionary() {
    // One address is in brackets and one text is no address at all: the first must still be found,
    // and the second must not disturb the rest.
    NameDictionary d;
    d.names = {{"ha", "a.example"}, {"hb", "b.example"}, {"hc", "c.example"}};
    d.addresses = {{"a.example", {"192.0.2.1", "192.0.2.99", "[2001:db8::1]"}},
                   {"b.example", {"192.0.2.2", "192.0.2.99", "not an address"}},
                   {"c.example", {"192.0.2.3"}}};
    return d;
}

TEST(NameMatcherTest, RecordsInTheWindowAndTheAddressIndex) {
    struct Case {
        const char* what;
        std::vector<ResolverLog::Ask> records;  // of pid 7, before the connection at 100
        std::string address;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"0.5 s after counts", {{at(100.5), 7, "hc"}}, "198.51.100.1", "c.example"},
        {"0.6 s after falls back", {{at(100.6), 7, "hc"}}, "192.0.2.1", "a.example"},
        {"5.0 s before counts", {{at(95.0), 7, "hc"}}, "198.51.100.1", "c.example"},
        {"5.1 s before does not", {{at(94.9), 7, "hc"}}, "198.51.100.1", std::nullopt},
        {"another pid's record", {{at(100), 8, "hc"}}, "198.51.100.1", std::nullopt},
        {"hash name not listing, index another", {{at(100), 7, "hc"}}, "192.0.2.1", "a.example"},
        {"hash name not listing, no index entry", {{at(100), 7, "hc"}}, "198.51.100.1", "c.example"},
        {"hash name listing", {{at(100), 7, "ha"}}, "192.0.2.1", "a.example"},
        {"unknown hash", {{at(100), 7, "hz"}}, "192.0.2.3", "c.example"},
        {"two hashes both listing: shared address", {{at(99), 7, "ha"}, {at(99.5), 7, "hb"}}, "192.0.2.99", std::nullopt},
        {"two hashes, one listing", {{at(99), 7, "ha"}, {at(99.5), 7, "hb"}}, "192.0.2.2", "b.example"},
        {"two hashes, none listing", {{at(99), 7, "ha"}, {at(99.5), 7, "hb"}}, "192.0.2.3", "c.example"},
        {"IPv6 in brackets", {}, "2001:db8::1", "a.example"},
    };
    for (const Case& c : cases) {
        // Each case gets its own matcher, so no record carries over to the next.
        NameMatcher matcher(dictionary());
        for (const auto& r : c.records) matcher.add(r);
        EXPECT_EQ(matcher.name(7, ip(c.address), at(100), false), c.name) << c.what;
    }
}

// Three counters describe the counted questions: all of them, those with a record in the window,
// and those that got a name. The hash hz is not in the dictionary but still counts as hashed,
// while the name c.example comes from the address.
TEST(NameMatcherTest, CountersMoveOnlyWhenCounting) {
    NameMatcher matcher(dictionary());
    matcher.add({at(100), 7, "hz"});
    matcher.name(7, ip("192.0.2.3"), at(100), false);
    EXPECT_EQ(matcher.asked(), 0);
    matcher.name(7, ip("192.0.2.3"), at(100), true);        // hashed and named
    matcher.name(7, ip("198.51.100.1"), at(100), true);     // hashed only
    matcher.name(9, ip("198.51.100.1"), at(100), true);     // neither
    EXPECT_EQ(matcher.asked(), 3);
    EXPECT_EQ(matcher.hashed(), 2);
    EXPECT_EQ(matcher.named(), 1);
    matcher.resetCounters();
    EXPECT_EQ(matcher.asked() + matcher.hashed() + matcher.named(), 0);
}

// Asking about second 4 makes the window reach from -1 to 4.5, so records at 0 and 1 are seen if
// they still exist and those from 20 on are not. This shows what was cleared.
TEST(NameMatcherTest, OldRecordsAndProcessesAreForgotten) {
    // 32 records or fewer with a recent first one: older ones further down stay.
    NameMatcher matcher(dictionary());
    matcher.add({at(0), 7, "hc"});
    matcher.add({at(1), 7, "ha"});
    matcher.add({at(20), 7, "ha"});  // the first is older than 10 s before this one: both old ones go
    EXPECT_EQ(matcher.name(7, ip("198.51.100.1"), at(4), false), std::nullopt);

    NameMatcher kept(dictionary());
    kept.add({at(20), 7, "hb"});
    kept.add({at(0), 7, "hc"});   // out of order: the first is recent, so nothing is cleaned
    kept.add({at(21), 7, "hb"});
    EXPECT_EQ(kept.name(7, ip("198.51.100.1"), at(4), false), "c.example");
    // The 3 records so far and 31 more make 34, past the limit of 32. Cleaning at 22 removes what
    // is older than 12, which includes the hc record at 0.
    for (int i = 0; i < 31; ++i) kept.add({at(22), 7, "hb"});  // over 32 records: cleaned
    EXPECT_EQ(kept.name(7, ip("198.51.100.1"), at(4), false), std::nullopt);

    NameMatcher pruned(dictionary());
    pruned.add({at(0), 7, "hc"});
    pruned.add({at(1), 8, "hc"});
    // A process is forgotten once its last record is 60 s old. For process 8 it is 59 s old, so
    // its record stays and still gives a name.
    pruned.prune(at(60));  // pid 7's last record is exactly 60 s old
    EXPECT_EQ(pruned.name(7, ip("198.51.100.1"), at(0), false), std::nullopt);
    EXPECT_EQ(pruned.name(8, ip("198.51.100.1"), at(1), false), "c.example");
}

// Records hold the hash and not the name, so one that meant nothing under the empty dictionary
// gets its name once the new one is in place.
TEST(NameMatcherTest, ReplacingTheDictionaryKeepsTheRecords) {
    NameMatcher matcher(NameDictionary{});
    matcher.add({at(100), 7, "hc"});
    EXPECT_EQ(matcher.name(7, ip("198.51.100.1"), at(100), false), std::nullopt);
    matcher.replace(dictionary());
    EXPECT_EQ(matcher.name(7, ip("198.51.100.1"), at(100), false), "c.example");
    // The record at 100 is far outside the window at 200, so this name comes from the address
    // alone and shows that the addresses were replaced too.
    EXPECT_EQ(matcher.name(7, ip("192.0.2.2"), at(200), false), "b.example");
}

}  // namespace
}  // namespace nameMatcherTest
