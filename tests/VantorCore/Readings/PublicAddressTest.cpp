/*
 * Feeds ready-made HTTP answers to the address parser and checks which ones yield a value. The
 * parser is called directly with a status, a body and a date; a fetch then runs against a local
 * test server, and a value is stored as JSON and read back. The cases share one fixed date, so
 * results compare exactly.
 */
#include "VantorCore/Readings/PublicAddress.hpp"

#include "Platform/HttpGetTestServer.hpp"

#include <gtest/gtest.h>

namespace publicAddressTest {
namespace {

// 1,700,000,000 seconds after 1970 is 2023-11-14T22:13:20Z, the text the stored JSON must carry.
Date when() { return Date(std::chrono::seconds(1'700'000'000)); }

}  // namespace

TEST(PublicAddress, ResponsesThatCarryAnAddress) {
    struct Case { long status; const char* body; std::optional<std::string> ip; };
    for (const Case& c : {
             Case{200, R"({"ip":"203.0.113.7"})", "203.0.113.7"},
             Case{200, R"({"ip":"2001:db8::42","extra":1})", "2001:db8::42"},
             Case{204, R"({"ip":"203.0.113.7"})", std::nullopt},
             Case{500, R"({"ip":"203.0.113.7"})", std::nullopt},
             Case{200, R"({"ip":"not an address"})", std::nullopt},
             Case{200, R"({"ip":" 203.0.113.7"})", std::nullopt},   // not trimmed
             Case{200, R"({"ip":"203.0.113.7\u0000x"})", std::nullopt},
             Case{200, R"({"ip":42})", std::nullopt},
             Case{200, R"(["203.0.113.7"])", std::nullopt},
             Case{200, "203.0.113.7", std::nullopt},
             Case{200, "", std::nullopt},
         }) {
        // Status and body must both be good: 204 and 500 fail with the very body that passes under
        // 200.
        auto got = PublicAddress::fromResponse(c.status, c.body, when());
        EXPECT_EQ(got ? std::optional(got->ip) : std::nullopt, c.ip) << c.status << " " << c.body;
        if (got) {
            EXPECT_EQ(got->date, when());
        }
    }
}

TEST(PublicAddress, FetchAsksTheServiceOnce) {
    HttpGetTestServer server(HttpGetTestServer::response(200, R"({"ip":"198.51.100.4"})"));
    auto address = PublicAddress::fetch(server.url("/?format=json"));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->ip, "198.51.100.4");
    // An assertion, because the next line indexes the first request.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].find("User-Agent: TavrinVantor\r\n"), std::string::npos);

    HttpGetTestServer failing(HttpGetTestServer::response(500, R"({"ip":"198.51.100.4"})"));
    EXPECT_FALSE(PublicAddress::fetch(failing.url("/")));
}

TEST(PublicAddress, Json) {
    PublicAddress a{"2001:db8::1", when()};
    EXPECT_EQ(*Json::toJson(a, Json::Form::store), R"({"date":"2023-11-14T22:13:20Z","ip":"2001:db8::1"})");
    EXPECT_EQ(Json::fromJson<PublicAddress>(*Json::toJson(a, Json::Form::store), Json::Form::store), a);
    // A valid address without its date does not decode.
    EXPECT_FALSE(Json::fromJson<PublicAddress>(R"({"ip":"1.2.3.4"})", Json::Form::store));
}

}  // namespace publicAddressTest
