/*
 * Feeds hand-made flow records to the self-test's comparison and checks the failure text of each
 * probe. A probe passes when the records of the expected process cover its address, port, protocol
 * and byte count; otherwise it gives one line with the first reason that applies. No network is
 * touched.
 */
#include "VantorCore/NetTrail/NetTrailSelfTest.hpp"

#include <gtest/gtest.h>

namespace netTrailSelfTestTest {
namespace {

using NetTrailSelfTest::Expected;
using NetTrailSelfTest::Seen;

const NetAddress loopback = *NetAddress::parse("127.0.0.1");
const NetAddress other = *NetAddress::parse("127.0.0.2");
const NetAddress testNet = *NetAddress::parse("192.0.2.1");
constexpr std::int32_t child = 500;

// The fields are name, address, port, protocol number (6 is TCP, 17 is UDP) and bytes. Zero bytes
// means the count is not compared: the UDP probe passes below with 123456.
const std::vector<Expected> probes = {
    {"TCP IPv4", loopback, 4000, 6, 4000},
    {"UDP IPv4", loopback, 4001, 17, 0},
    {"TEST-NET", testNet, 9, 6, 0},
};

std::vector<std::string> failuresOf(const std::vector<Seen>& seen) { return NetTrailSelfTest::failures(probes, seen, child); }

TEST(NetTrailSelfTestTest, EachProbeFailsForItsOwnReason) {
    EXPECT_EQ(failuresOf({}), (std::vector<std::string>{"TCP IPv4: not seen", "UDP IPv4: not seen", "TEST-NET: not seen"}));
    const std::vector<Seen> passing = {{child, loopback, 4000, 4000, 6}, {child, loopback, 4001, 123456, 17}, {child, testNet, 9, 0, 6}};
    EXPECT_TRUE(failuresOf(passing).empty());
    EXPECT_TRUE(NetTrailSelfTest::failures({}, passing, child).empty());

    struct Case {
        const char* what;
        Seen tcp;
        std::vector<std::string> failures;
    };
    // For 4000 expected bytes the range is 3600 to 4600, both ends included: 10 % under, 15 %
    // over. A record with the right port but the wrong protocol does not count as the child's,
    // hence the pid message in the last case.
    const std::vector<Case> cases = {
        {"another pid", {child + 1, loopback, 4000, 4000, 6}, {"TCP IPv4: seen under another pid"}},
        {"another address, right bytes", {child, other, 4000, 4000, 6}, {"TCP IPv4: address differs"}},
        {"3600 bytes", {child, loopback, 4000, 3600, 6}, {}},
        {"4600 bytes", {child, loopback, 4000, 4600, 6}, {}},
        {"3599 bytes", {child, loopback, 4000, 3599, 6}, {"TCP IPv4: bytes differ"}},
        {"4601 bytes", {child, loopback, 4000, 4601, 6}, {"TCP IPv4: bytes differ"}},
        {"UDP instead of TCP", {child, loopback, 4000, 4000, 17}, {"TCP IPv4: seen under another pid"}},
    };
    for (const Case& c : cases) {
        std::vector<Seen> seen = passing;
        seen[0] = c.tcp;
        EXPECT_EQ(failuresOf(seen), c.failures) << c.what;
    }
}

TEST(NetTrailSelfTestTest, AddressAndBytesMayComeFromDifferentRecords) {
    // The first record has the right address but 10 bytes, the second 4000 bytes but the wrong
    // address. Together they satisfy the TCP probe.
    std::vector<Seen> seen = {{child, loopback, 4000, 10, 6}, {child, other, 4000, 4000, 6}, {child, loopback, 4001, 1, 17},
                              {child, testNet, 9, 0, 6}};
    EXPECT_TRUE(failuresOf(seen).empty());
}

}  // namespace
}  // namespace netTrailSelfTestTest
