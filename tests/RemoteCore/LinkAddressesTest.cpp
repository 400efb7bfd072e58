/*
 * Checks the text by which devices are addressed, paired and greeted: relay addresses, pairing
 * links, base64URL keys and the JSON hello. Tables pair an input with its expected verdict, and
 * SCOPED_TRACE names the row that failed. The relay base is shared state: setBase replaces it and
 * the address builders read it, so both relay tests save base() first and put it back at the end.
 * The pairing tests build on the base64URL functions, which carry the 32-byte key inside a link.
 */
#include "RemoteCore/PairingInfo.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/VantorRelayURL.hpp"

#include <gtest/gtest.h>

namespace linkAddressesTest {
namespace {

using namespace Remote;

TEST(VantorRelayURL, AddressesHangOffTheBaseAndOnlyLoopbackMayGoInClear) {
    // Kept for two uses: the refusals below must leave the base equal to it, and the last line
    // sets it again for tests that run later in the same process.
    const std::string original = VantorRelayURL::base();
    EXPECT_EQ(original.rfind("wss://", 0), 0u);
    EXPECT_EQ(original.substr(original.size() - 21), "/api/vantor-relay/v1/");
    std::string host = original.substr(6, original.size() - 6 - 21);
    EXPECT_EQ(VantorRelayURL::watch("ab12cd34-5ef"), "https://" + host + "/api/vantor-relay/v1/ab12cd34-5ef/watch");
    EXPECT_EQ(VantorRelayURL::connect("id"), original + "id/connect");
    EXPECT_EQ(VantorRelayURL::stream("id", "abc", "t0k"), original + "id/stream/abc?token=t0k");
    // The token is percent-encoded: a bare "+" in a query may be read as a space, so "a+b/c" has
    // to travel as "a%2Bb%2Fc".
    EXPECT_EQ(VantorRelayURL::listen("id", "a+b/c"), original + "id/listen?token=a%2Bb%2Fc");

    for (const char* refused : {"ws://relay.example/api/vantor-relay/v1/", "http://127.0.0.1/x/", "ws://10.0.0.1:8080/a/",
                                "wss:///nohost/", "not a url", "ws://127.0.0.1.evil/a/", "ws://user@127.0.0.1/a/"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(VantorRelayURL::setBase(refused));
        EXPECT_EQ(VantorRelayURL::base(), original);
    }
    ASSERT_TRUE(VantorRelayURL::setBase("ws://127.0.0.1:8080/api/vantor-relay/v1/"));
    // The watch address follows the base's scheme: ws becomes http here, as wss became https
    // above, and the port is kept.
    EXPECT_EQ(VantorRelayURL::watch("id"), "http://127.0.0.1:8080/api/vantor-relay/v1/id/watch");
    ASSERT_TRUE(VantorRelayURL::setBase("ws://[::1]:9/api/vantor-relay/v1/"));
    ASSERT_TRUE(VantorRelayURL::setBase(original));
}

// setBase accepts every base in this table, so accepting a base and answering true in
// isBuiltOrLocal are separate decisions. The host decides: another port and path on the built-in
// host still count, while a longer name that begins with that host does not. The name "localhost"
// is not taken for this machine; the loopback addresses are.
TEST(VantorRelayURL, OnlyTheBuiltInRelayOrThisMachineIsOneTheConnectorAnswers) {
    const std::string original = VantorRelayURL::base();
    EXPECT_TRUE(VantorRelayURL::isBuiltOrLocal());
    const std::string host = original.substr(6, original.size() - 6 - 21);
    const struct {
        std::string base;
        bool trusted;
    } cases[] = {
        {"ws://127.0.0.1:8080/api/vantor-relay/v1/", true},
        {"ws://[::1]:9/api/vantor-relay/v1/", true},
        {"wss://" + host + ":8443/other/", true},
        {"wss://relay.example/api/vantor-relay/v1/", false},
        {"wss://127.0.0.1.evil/api/vantor-relay/v1/", false},
        {"wss://" + host + ".evil/api/vantor-relay/v1/", false},
        {"wss://localhost/api/vantor-relay/v1/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        ASSERT_TRUE(VantorRelayURL::setBase(c.base));
        EXPECT_EQ(VantorRelayURL::isBuiltOrLocal(), c.trusted);
    }
    ASSERT_TRUE(VantorRelayURL::setBase(original));
}

TEST(PairingInfo, LinksParseBackWhateverTheNameHolds) {
    for (const char* name : {"Studio", "Lena's Mac & co = #1", "Студия 42", "a+b?c/d%"}) {
        SCOPED_TRACE(name);
        // Bytes of 0xfb make the key use both characters in which base64URL differs from plain
        // base64: three of them encode as "-_v7", where plain base64 gives "+/v7".
        PairingInfo info{"ab12cd34-5ef", name, std::string(32, '\xfb'), "ABCD2345"};
        std::string link = info.link();
        EXPECT_EQ(link.rfind("tavrinvantor://pair?v=1&id=ab12cd34-5ef&name=", 0), 0u);
        EXPECT_EQ(PairingInfo::parse(link, LinkFlavor::main), info);
    }
}

TEST(PairingInfo, RefusesLinksOfAnotherFlavourHostOrKey) {
    const std::string key = base64URLEncoded(std::string(32, 'k'));
    const std::string good = "tavrinvantor://pair?v=1&id=i&name=n&key=" + key + "&code=C";
    // The unmodified link must parse first; otherwise the refusals below could all come from one
    // unrelated mistake in it.
    ASSERT_TRUE(PairingInfo::parse(good, LinkFlavor::main));
    // Scheme and host are compared with their letter case. The key must decode to exactly 32
    // bytes, so 31 and 33 fail, as does a stray "!". A name without "=" counts as missing, but
    // "name=" is an empty name and passes. The value of v is not checked: absent or 2 parses too.
    const struct {
        std::string url;
        bool accepted;
    } cases[] = {
        {"lintra://pair?v=1&id=i&name=n&key=" + key + "&code=C", false},
        {"Tavrinvantor://pair?v=1&id=i&name=n&key=" + key + "&code=C", false},
        {"tavrinvantor://Pair?v=1&id=i&name=n&key=" + key + "&code=C", false},
        {"tavrinvantor://pair?id=i&name=n&key=" + base64URLEncoded(std::string(31, 'k')) + "&code=C", false},
        {"tavrinvantor://pair?id=i&name=n&key=" + base64URLEncoded(std::string(33, 'k')) + "&code=C", false},
        {"tavrinvantor://pair?id=i&name=n&key=" + key + "!&code=C", false},
        {"tavrinvantor://pair?id=i&name&key=" + key + "&code=C", false},
        {"tavrinvantor://pair?id=i&name=n&key=" + key, false},
        {"tavrinvantor://pair", false},
        {"tavrinvantor://pair?id=i&name=&key=" + key + "&code=C", true},
        {"tavrinvantor://pair?id=i&name=n&key=" + key + "&code=C", true},
        {"tavrinvantor://pair?v=2&id=i&name=n&key=" + key + "&code=C", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PairingInfo::parse(c.url, LinkFlavor::main).has_value(), c.accepted);
    }
    // When a field is repeated, its first value wins.
    auto twice = PairingInfo::parse("tavrinvantor://pair?id=first&id=second&name=n&key=" + key + "&code=C", LinkFlavor::main);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->macID, "first");
}

TEST(PairingInfo, Base64URLUsesItsOwnAlphabetWithoutPadding) {
    // The bits of fb ff ff split into the six-bit values 62, 63, 63, 63, which this alphabet
    // writes as "-" and "_".
    EXPECT_EQ(base64URLEncoded("\xfb\xff\xff"), "-___");
    EXPECT_EQ(base64URLEncoded("\xff"), "_w");
    EXPECT_EQ(base64URLDecoded("_w"), "\xff");
    // Padding is not produced but is tolerated on input, while a space inside the text makes the
    // whole decode fail.
    EXPECT_EQ(base64URLDecoded("_w=="), "\xff");
    EXPECT_EQ(base64URLDecoded("_ w"), std::nullopt);
    // 32 bytes are 256 bits, and 256 / 6 rounds up to 43 characters when no padding is added.
    EXPECT_EQ(base64URLEncoded(std::string(32, '\0')).size(), 43u);
}

TEST(RemoteHello, DecodesOnlyWellTypedBoundedHellos) {
    RemoteHello full = RemoteHello::make("Mac", "ab12cd34-5ef");
    EXPECT_EQ(RemoteHello::decoded(*full.encoded()), full);
    // A hello made without a code leaves the key out altogether instead of writing it as null.
    EXPECT_EQ(full.encoded()->find("pairingCode"), std::string::npos);

    // Unknown members are skipped, but a known one of the wrong type fails the hello. Nesting is
    // bounded: 63 arrays inside the outer object make 64 levels and decode, while 30,000 do not.
    const struct {
        std::string json;
        bool decodes;
    } cases[] = {
        {R"({"name":"p","version":1})", true},
        {R"({"name":"p","version":1,"macID":null,"extra":[1,2]})", true},
        {R"({"name":"p","version":"1"})", false},
        {R"({"version":1})", false},
        {R"({"name":"p","version":1,"pairingCode":5})", false},
        {R"(["name"])", false},
        {"{\"name\":\"p\",\"version\":1,\"x\":" + std::string(30'000, '[') + std::string(30'000, ']') + "}", false},
        {"{\"name\":\"p\",\"version\":1,\"x\":" + std::string(63, '[') + std::string(63, ']') + "}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 80));
        EXPECT_EQ(RemoteHello::decoded(c.json).has_value(), c.decodes);
    }
    EXPECT_EQ(RemoteHello::decoded(R"({"name":"p","version":1,"macID":null})")->macID, std::nullopt);
}

}  // namespace
}  // namespace linkAddressesTest
