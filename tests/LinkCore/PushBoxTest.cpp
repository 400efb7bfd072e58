/*
 * Checks the sealed text that carries a PushMessage to a phone, the address it is posted to, and
 * the JSON form of a device's registration. The box tests seal and open in both directions against
 * a separate Python script, so a mistake shared by seal and open cannot hide, and then feed open
 * damaged texts and wrong keys. The address test changes the relay base and puts it back. The
 * registration tests decode, encode and compare, then check the values derived from optional
 * fields.
 */
#include "LinkCore/PushBox.hpp"

#include "LinkCore/RemotePushRegistration.hpp"
#include "ProgramLines.hpp"

#include "Platform/Crypto.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "VantorCore/Json/JsonValue.hpp"

#include <gtest/gtest.h>

namespace pushBoxTest {
namespace {

// The loop variable is unsigned so that a byte above 0x7f gives a valid index: 0xaf gives
// digits[10] and digits[15], "af". A signed char would shift to a negative index.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The phone's side, written with Python's cryptography package from the format alone; "nothing"
// when the text does not open.
std::string phone(const std::string& command, const std::string& key, const std::string& text) {
    // The key goes over as hex because a program argument ends at the first zero byte, and a
    // random key may hold one.
    ProgramLines script({"python3", std::string(TAVRIN_FIXTURES) + "/sealed/sealed_box.py", command, hex(key), text});
    return script.line().value_or("nothing");  // it prints nothing when the text does not open
}

// The fields are kind, title, body, session and quillo. The session is left out on purpose of the
// checks below, and the Cyrillic body takes UTF-8 through the box.
const PushMessage notice{"test", "Lintra", "Проверка: уведомления от Studio приходят.", std::nullopt, "main:1.0"};

TEST(PushBox, AnotherImplementationOpensOurBoxesAndWeOpenItsOnes) {
    const std::string key = PushBox::newKey();
    ASSERT_EQ(key.size(), 32u);
    std::optional<std::string> sealed = PushBox::seal(notice, key);
    ASSERT_TRUE(sealed);
    const std::string inside = phone("open", key, *sealed);
    Json::Value opened = Json::Value::parse(inside, Json::Form::wire);
    EXPECT_EQ(opened.member("title")->asText(), "Lintra");
    EXPECT_EQ(opened.member("body")->asText(), notice.body);
    EXPECT_EQ(opened.member("quillo")->asText(), "main:1.0");
    // A field without a value has to be left out of the JSON, not written as null or as an empty
    // text.
    EXPECT_FALSE(opened.member("session"));

    const std::string theirs =
        phone("seal", key, R"({"kind":"test","title":"Lintra","body":"בדיקה","session":"s1"})");
    // The other direction: the absent "quillo" key has to come back as nullopt, and the present
    // session as "s1".
    EXPECT_EQ(PushBox::open(theirs, key), (PushMessage{"test", "Lintra", "בדיקה", "s1", std::nullopt}));
    EXPECT_EQ(phone("open", PushBox::newKey(), *sealed), "nothing");
}

TEST(PushBox, ABoxOpensOnlyWhole) {
    const std::string key = PushBox::newKey();
    const std::string sealed = PushBox::seal(notice, key).value();
    const std::string again = PushBox::seal(notice, key).value();
    EXPECT_NE(sealed, again);  // a fresh nonce each time
    EXPECT_EQ(PushBox::open(sealed, key), notice);
    EXPECT_EQ(PushBox::open(again, key), notice);

    std::string changed = sealed;
    // Swapping one base64 letter for another keeps the text decodable and of the same length, so
    // only the authentication of the box can refuse it. The condition makes sure the letter really
    // changes, whatever stood there.
    changed[20] = changed[20] == 'A' ? 'B' : 'A';
    std::string broken = sealed;
    // Position 16 lies between two groups of four characters, where a lenient base64 decoder would
    // skip the line break and still get the right bytes. open has to refuse it.
    broken.insert(16, "\n");
    // The padding case needs a sealed text that ends in "=", which depends on the byte length of
    // the notice. Without one, find gives npos, substr keeps the whole text, and the box opens.
    const struct {
        const char* what;
        std::string text;
        std::string key;
    } cases[] = {
        {"a changed character", changed, key},
        {"a line break", broken, key},
        {"without padding", sealed.substr(0, sealed.find('=')), key},
        {"shorter than nonce and tag", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", key},
        {"another key", sealed, PushBox::newKey()},
        {"a 31-byte key", sealed, key.substr(0, 31)},
        {"a 33-byte key", sealed, key + "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(PushBox::open(c.text, c.key), std::nullopt) << c.what;
    // A key of the wrong length is refused when sealing too, with nullopt and no box, one byte
    // short or one byte long.
    EXPECT_EQ(PushBox::seal(notice, key.substr(0, 31)), std::nullopt);
    EXPECT_EQ(PushBox::seal(notice, key + "x"), std::nullopt);
}

TEST(PushBox, ThePushAddressIsHttpForALoopbackWsRelayAndHttpsOtherwise) {
    // The base belongs to the whole process, so the old one is kept and set again at the end for
    // the tests that follow.
    const std::string before = Remote::VantorRelayURL::base();
    ASSERT_TRUE(Remote::VantorRelayURL::setBase("ws://127.0.0.1:8080/api/vantor-relay/v1/"));
    EXPECT_EQ(PushBox::relayURL("0a1b2c3d-4e5"), "http://127.0.0.1:8080/api/vantor-relay/v1/0a1b2c3d-4e5/push");
    ASSERT_TRUE(Remote::VantorRelayURL::setBase("wss://relay.example/api/vantor-relay/v1/"));
    EXPECT_EQ(PushBox::relayURL("0a1b2c3d-4e5"), "https://relay.example/api/vantor-relay/v1/0a1b2c3d-4e5/push");
    Remote::VantorRelayURL::setBase(before);
}

TEST(RemotePushRegistration, TheEightRequiredKeysDecodeAloneAndWriteBackAlone) {
    const std::string eight = R"({"token":"t","key":"k","environment":"production","language":"he","load":true,)"
                              R"("disk":false,"commands":true,"commandMinutes":5})";
    std::optional<RemotePushRegistration> r = Json::fromJson<RemotePushRegistration>(eight, Json::Form::wire);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->commandMinutes, 5);
    // The comparison is of exact text, so it fixes the order of the keys as well as the absence of
    // the optional ones.
    EXPECT_EQ(Json::toJson(*r, Json::Form::wire), eight);

    // In turn: commandMinutes is missing, load is a text, and the optional live has the wrong
    // type. The last shows that a bad optional value refuses the whole registration and is not
    // read as absent.
    const char* refused[] = {
        R"({"token":"t","key":"k","environment":"e","language":"en","load":true,"disk":false,"commands":true})",
        R"({"token":"t","key":"k","environment":"e","language":"en","load":"yes","disk":false,"commands":true,)"
        R"("commandMinutes":5})",
        R"({"token":"t","key":"k","environment":"e","language":"en","load":true,"disk":false,"commands":true,)"
        R"("commandMinutes":5,"live":"on"})",
    };
    for (const char* text : refused)
        EXPECT_EQ(Json::fromJson<RemotePushRegistration>(text, Json::Form::wire), std::nullopt) << text;

    RemotePushRegistration all = *r;
    // An explicit false must come back as false, not as nullopt.
    all.internet = false;
    all.nettrail = true;
    all.vpn = true;
    all.watchdogMinutes = 10;
    all.liveToken = "lt";
    std::optional<std::string> written = Json::toJson(all, Json::Form::wire);
    ASSERT_TRUE(written);
    EXPECT_EQ(Json::fromJson<RemotePushRegistration>(*written, Json::Form::wire), all);
}

TEST(RemotePushRegistration, DerivedValues) {
    // Of the values tried, 3, 5, 10 and 15 are used as they are. Anything else, such as 4, 20 or
    // no value, becomes 5 and is not rounded to a neighbour.
    const struct {
        std::optional<std::int64_t> minutes;
        std::int64_t used;
    } watchdog[] = {{3, 3}, {5, 5}, {10, 10}, {15, 15}, {std::nullopt, 5}, {0, 5}, {4, 5}, {20, 5}, {-5, 5}};
    for (const auto& c : watchdog) {
        RemotePushRegistration r;
        r.watchdogMinutes = c.minutes;
        EXPECT_EQ(r.watchdogMinutesOrDefault(), c.used) << c.minutes.value_or(-1);
    }
    // diskHealth decides whenever it is set, even against disk; disk counts only while diskHealth
    // is unset.
    const struct {
        std::optional<bool> diskHealth;
        bool disk, wants;
    } health[] = {{std::nullopt, true, true}, {std::nullopt, false, false}, {false, true, false}, {true, false, true}};
    for (const auto& c : health) {
        RemotePushRegistration r;
        r.diskHealth = c.diskHealth;
        r.disk = c.disk;
        EXPECT_EQ(r.wantsDiskHealth(), c.wants);
    }
}

}  // namespace
}  // namespace pushBoxTest
