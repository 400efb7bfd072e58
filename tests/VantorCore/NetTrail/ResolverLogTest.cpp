/*
 * Checks how one line of the system resolver's log becomes a record of time, process and name
 * hash, and which lines give none. The lines come from one builder, so each case differs from a
 * good line in a single part.
 */
#include "VantorCore/NetTrail/ResolverLog.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace resolverLogTest {
namespace {

// The label before the masked name depends on the kind: "qname" for a query record, "hostname" for
// an address lookup. The parser has to accept both.
std::string line(const std::string& stamp, const std::string& kind, const std::string& pid, const std::string& hash) {
    return stamp + " Df mDNSResponder[123:4567] [R42] DNS" + kind + " START -- " +
           (kind == "ServiceQueryRecord" ? "qname" : "hostname") + ": <mask.hash: 'x'>, client pid: " + pid +
           " (curl), name hash: <dn:" + hash + ">, flags: 0x0";
}

Date utc(int seconds, int millis = 0) {
    // 2026-12-17 09:00:00 UTC
    return Date{} + std::chrono::seconds(1797498000 + seconds) + std::chrono::milliseconds(millis);
}

TEST(ResolverLogTest, QueryStartLines) {
    auto record = ResolverLog::parse(line("2026-12-17 09:00:05.123456", "ServiceQueryRecord", "4242", "AbC123"), "UTC");
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (ResolverLog::Ask{utc(5, 123), 4242, "AbC123"}));
    // Three digits of fraction and six give the same record, since the time is kept in
    // milliseconds.
    EXPECT_EQ(ResolverLog::parse(line("2026-12-17 09:00:05.123", "ServiceGetAddrInfo", "4242", "AbC123"), "UTC"), record);
    // The further digits are dropped, never rounded into the third.
    EXPECT_EQ(ResolverLog::parse(line("2026-12-17 09:00:05.123999", "ServiceGetAddrInfo", "1", "h"), "UTC")->time, utc(5, 123));
    // The hash keeps every character up to the first ">".
    EXPECT_EQ(ResolverLog::parse(line("2026-12-17 09:00:05.123", "ServiceGetAddrInfo", "1", "x:Y z"), "UTC")->hash, "x:Y z");
}

TEST(ResolverLogTest, TimeZoneOfTheStamp) {
    auto utcRecord = ResolverLog::parse(line("2026-12-17 09:00:00.000", "ServiceGetAddrInfo", "1", "h"), "UTC");
    auto berlin = ResolverLog::parse(line("2026-12-17 09:00:00.000", "ServiceGetAddrInfo", "1", "h"), "Europe/Berlin");
    ASSERT_TRUE(utcRecord && berlin);
    // Nine o'clock in Berlin in December is 08:00 UTC, so the same stamp read as UTC lies one hour
    // later.
    EXPECT_EQ(utcRecord->time - berlin->time, std::chrono::hours(1));
}

TEST(ResolverLogTest, LinesThatAreNoRecord) {
    // In order: a pid one above the 32-bit maximum, an empty hash, a blank before the stamp, no
    // fraction of a second, month 13, no name hash, and an empty line.
    const std::vector<std::string> lines = {
        line("2026-12-17 09:00:05.123", "ServiceGetAddrInfo", "2147483648", "h"),
        line("2026-12-17 09:00:05.123", "ServiceGetAddrInfo", "1", ""),
        " " + line("2026-12-17 09:00:05.123", "ServiceGetAddrInfo", "1", "h"),
        line("2026-12-17 09:00:05", "ServiceGetAddrInfo", "1", "h"),
        line("2026-13-45 09:00:05.123", "ServiceGetAddrInfo", "1", "h"),
        "2026-12-17 09:00:05.123 Df mDNSResponder START -- hostname: x, client pid: 1 (curl), flags",
        "",
    };
    for (const std::string& text : lines) EXPECT_FALSE(ResolverLog::parse(text, "UTC")) << text;
    // The largest 32-bit pid still passes, which puts the limit exactly between this line and the
    // first case above.
    EXPECT_TRUE(ResolverLog::parse(line("2026-12-17 09:00:05.123", "ServiceGetAddrInfo", "2147483647", "h"), "UTC"));
    // The lengths pin both constants, so an edit that adds or loses a character shows up here.
    EXPECT_EQ(ResolverLog::predicate.size(), 145u);
    EXPECT_EQ(ResolverLog::linePattern.size(), 123u);
}

}  // namespace
}  // namespace resolverLogTest
