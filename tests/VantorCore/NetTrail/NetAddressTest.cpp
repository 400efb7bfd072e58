/*
 * Pins down how NetAddress turns text and raw bytes into one comparable value, how those values
 * are ordered and classed as public, and how NetOwner is coded as JSON. Text enters through parse
 * or fromEndpoint, bytes through fromBytes, and the results are checked through description, bytes
 * and the high, low and v6 fields. An IPv4 address written in mapped IPv6 form has to become a
 * plain IPv4 value on either way in, since equality, hashing and isPublic depend on the family.
 * The tests share no state and can run in any order.
 */
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetTrail/NetAddress.hpp"
#include "VantorCore/NetTrail/NetOwner.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace netAddressTest {

namespace {

TEST(NetAddress, TextsParseAsAddressesOrEndpoints) {
    struct Case {
        const char* text;
        bool endpoint;
        const char* printed;  // nullptr: none
    } cases[] = {
        {"8.8.8.8", false, "8.8.8.8"},
        {"8.8.8.8:53", true, "8.8.8.8"},
        {"8.8.8.8:53", false, nullptr},
        {"[2001:db8::1]:443", true, "2001:db8::1"},
        {"[2001:db8::1]", false, "2001:db8::1"},
        {"2a00:1450::1", true, "2a00:1450::1"},  // several colons: a bare IPv6 address
        {"::ffff:8.8.8.8", false, "8.8.8.8"},
        {"::1", false, "::1"},
        {"example.org", false, nullptr},
        {"", false, nullptr},
        {"1.2.3", false, nullptr},
        {"[::1", false, nullptr},
    };
    for (const auto& c : cases) {
        std::optional<NetAddress> a = c.endpoint ? NetAddress::fromEndpoint(c.text) : NetAddress::parse(c.text);
        if (!c.printed) {
            EXPECT_FALSE(a) << c.text;
            continue;
        }
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->description(), c.printed) << c.text;
    }
    // The printed form alone would not prove the family, so the flag is checked too: the mapped
    // address is stored as IPv4.
    EXPECT_FALSE(NetAddress::parse("::ffff:8.8.8.8")->v6);
}

TEST(NetAddress, BytesRoundTripInNetworkOrder) {
    EXPECT_EQ(NetAddress::parse("1.2.3.4")->bytes(), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(NetAddress::parse("1.2.3.4")->low, 0x01020304u);
    // The explicit length of 16 is needed because the literal holds zero bytes, and a string built
    // from the bare pointer would end at the first one.
    std::string mapped("\0\0\0\0\0\0\0\0\0\0\xFF\xFF\x08\x08\x08\x08", 16);
    EXPECT_EQ(NetAddress::fromBytes(mapped), NetAddress::ipv4(0x08080808));
    NetAddress v6 = *NetAddress::parse("2001:4860:4860::8888");
    EXPECT_EQ(NetAddress::fromBytes(v6.bytes()), v6);
    // The first four groups fill the high half: 2001, 4860, 4860 and 0000 give 0x2001486048600000.
    // The last four, of which only 8888 is not zero, fill the low half.
    EXPECT_EQ(v6.high, 0x2001486048600000ull);
    EXPECT_EQ(v6.low, 0x8888ull);
    EXPECT_FALSE(NetAddress::fromBytes("abc"));
    EXPECT_FALSE(NetAddress::fromBytes(std::string(15, '\0')));
}

TEST(NetAddress, EveryIPv4AddressSortsBeforeEveryIPv6Address) {
    NetAddress highest4 = *NetAddress::parse("255.255.255.255");
    NetAddress lowest6 = *NetAddress::parse("::1");
    EXPECT_LT(highest4, lowest6);
    EXPECT_LT(*NetAddress::parse("1.2.3.4"), *NetAddress::parse("1.2.3.5"));
    // The high half decides before the low one: high 1 with the largest possible low still sorts
    // below high 2 with low 0.
    EXPECT_LT(NetAddress::ipv6(1, ~0ull), NetAddress::ipv6(2, 0));
    // The family is part of equality and hashing: 0.0.0.1 and ::1 differ.
    EXPECT_NE(NetAddress::ipv4(1), NetAddress::ipv6(0, 1));
    // Three values go in and two stay: the repeated IPv4 value collapses, while the IPv6 value
    // with the same low number remains separate.
    std::unordered_set<NetAddress> set{NetAddress::ipv4(1), NetAddress::ipv6(0, 1), NetAddress::ipv4(1)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(NetAddress, OnlyRoutedAddressesArePublic) {
    struct Case {
        const char* text;
        bool isPublic;
    } cases[] = {
        {"8.8.8.8", true},         {"0.1.2.3", false},      {"10.1.2.3", false},       {"100.64.0.1", false},
        {"100.128.0.1", true},     {"127.0.0.1", false},    {"169.254.1.1", false},    {"172.16.0.1", false},
        {"172.32.0.1", true},      {"192.0.0.9", false},    {"192.0.2.1", false},      {"192.168.1.1", false},
        {"198.18.0.1", false},     {"198.19.255.255", false}, {"198.20.0.1", true},    {"198.51.100.7", false},
        {"203.0.113.7", false},    {"224.0.0.1", false},    {"255.255.255.255", false}, {"223.255.255.255", true},
        {"::", false},             {"::1", false},          {"fd00::1", false},        {"fe80::1", false},
        {"64:ff9b::808:808", false}, {"ff02::1", false},    {"2001:db8::1", false},    {"2a00:1450::1", true},
        {"3fff::1", true},         {"4000::1", false},      {"::ffff:10.0.0.1", false},
    };
    // The parse result is dereferenced without a check, so every text added to the table must be a
    // valid address.
    for (const auto& c : cases) EXPECT_EQ(NetAddress::parse(c.text)->isPublic(), c.isPublic) << c.text;
}

TEST(NetOwner, CodesAsAnObjectWithEveryKeyRequired) {
    NetOwner owner{"EXAMPLE-NET", 64500, "DE"};
    std::string text = *Json::toJson(owner, Json::Form::store);
    // The exact text is compared, so key order and the lack of spaces count as part of the stored
    // form. The keys come out sorted by name, not in the order of the struct's fields.
    EXPECT_EQ(text, R"({"asn":64500,"country":"DE","name":"EXAMPLE-NET"})");
    EXPECT_EQ(Json::fromJson<NetOwner>(text, Json::Form::store), owner);
    EXPECT_FALSE(Json::fromJson<NetOwner>(R"({"name":"X","asn":1})", Json::Form::store));
}

}  // namespace

}  // namespace netAddressTest
