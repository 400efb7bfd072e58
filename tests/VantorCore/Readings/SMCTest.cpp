/*
 * Drives the SMC client against an in-memory controller and checks key codes, number decoding and
 * encoding, reads, writes, key listing and the fan records built on top. Each test fills the fake
 * with keys, calls the client, then looks at the result or at the commands the fake recorded. The
 * last test opens the client on a fixture tree instead, where sensor files stand behind the same
 * keys.
 */
#include "VantorCore/Readings/SMC.hpp"
#include "VantorCore/Readings/SMCFanInfo.hpp"

#include "VantorCore/Json/JsonCoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace sMCTest {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A controller in memory: answers key information, reads, writes and key-by-index the
// way the real one does, and records every command it was sent.
struct FakeController {
    // The declared size is held apart from the bytes, so a test can make key information disagree
    // with what is stored.
    struct Key {
        std::string type;
        Bytes bytes;
        std::uint32_t size;
    };
    // Ordered by numeric key code, which also fixes the order that keyAtIndex reports.
    std::map<std::uint32_t, Key> keys;
    std::vector<SMCRequest> sent;

    void set(const std::string& key, const std::string& type, Bytes bytes) {
        // Taken before the bytes are moved into the key, as the moved-from vector no longer tells
        // the size.
        auto size = static_cast<std::uint32_t>(bytes.size());
        keys[SMC::keyCode(key)] = Key{type, std::move(bytes), size};
    }
    // The key should have been set before, since indexing the map would otherwise create a blank
    // one.
    void setSize(const std::string& key, std::uint32_t size) { keys[SMC::keyCode(key)].size = size; }
    std::vector<SMCRequest> commands(std::uint8_t command) const {
        std::vector<SMCRequest> out;
        for (const auto& r : sent) {
            if (r.command == command) out.push_back(r);
        }
        return out;
    }

    // Failure has two levels here. A nonzero return means the call itself failed, while a
    // controller refusal returns 0 and puts a nonzero code in out.result, so a caller has to look
    // at both.
    int call(std::uint32_t selector, const SMCRequest& in, SMCRequest& out) {
        sent.push_back(in);
        if (selector != 2) return 1;
        out = SMCRequest{};
        auto it = keys.find(in.key);
        switch (in.command) {
        case SMCCommand::keyInformation:
            // The comma expression stores the refusal code and then returns 0.
            if (it == keys.end()) return out.result = 0x84, 0;
            out.dataSize = it->second.size;
            out.dataType = SMC::keyCode(it->second.type);
            return 0;
        case SMCCommand::readKey:
            if (it == keys.end()) return out.result = 0x84, 0;
            // The whole stored value is copied whatever size was asked for, so keys set in a test
            // must fit out.bytes.
            std::copy(it->second.bytes.begin(), it->second.bytes.end(), out.bytes);
            return 0;
        case SMCCommand::writeKey:
            if (it == keys.end()) return out.result = 0x84, 0;
            // Replaces the stored bytes but leaves the declared size as it was.
            it->second.bytes.assign(in.bytes, in.bytes + in.dataSize);
            return 0;
        case SMCCommand::keyAtIndex: {
            // Valid indexes run from 0 to one below the number of keys; the bound is checked first
            // because std::next must not pass the end.
            if (in.index >= keys.size()) return out.result = 0x84, 0;
            out.key = std::next(keys.begin(), in.index)->first;
            return 0;
        }
        }
        return out.result = 0x82, 0;
    }
};

// The client's callback holds its own shared pointer to the fake, so the test and the client see
// the same keys and command record. Order matters: members initialize as declared, and smc
// captures fake.
struct Controller {
    std::shared_ptr<FakeController> fake = std::make_shared<FakeController>();
    SMC smc{[f = fake](std::uint32_t s, const SMCRequest& in, SMCRequest& out) { return f->call(s, in, out); }};
};

TEST(SMCTest, KeyCodeAndText) {
    EXPECT_EQ(SMC::keyCode("FNum"), 0x464E756Du);
    EXPECT_EQ(SMC::keyCode("FNumber"), 0x464E756Du);  // characters after the fourth are ignored
    // A short key is not padded: two characters give a two-byte number.
    EXPECT_EQ(SMC::keyCode("Tp"), 0x5470u);
    EXPECT_EQ(SMC::keyText(0x464E756D), "FNum");
    EXPECT_EQ(SMC::keyText(0x666C7420), "flt ");
    // One byte outside printable ASCII, here 0xA0, turns the whole text into question marks.
    EXPECT_EQ(SMC::keyText(0x46A07520), "????");
}

TEST(SMCTest, ValuesReadAsNumbersByType) {
    struct Case {
        const char* type;
        Bytes bytes;
        std::optional<double> number;
    } cases[] = {
        {"flt ", {0x00, 0x00, 0x20, 0x42}, 40.0},
        {"sp78", {0x28, 0x80}, 40.5},
        {"sp78", {0xF6, 0x80}, -9.5},
        {"fpe2", {0x1F, 0x40}, 2000.0},
        {"ui16", {0x01, 0x2C}, 300.0},
        {"ui32", {0x00, 0x01, 0x00, 0x02}, 65538.0},
        {"ui8 ", {0xC8}, 200.0},
        {"flag", {0x01}, 1.0},
        {"flt ", {0x00, 0x00, 0x20}, std::nullopt},       // too few bytes
        {"ui32", {0x00, 0x01, 0x00}, std::nullopt},
        {"fpe2", {0x1F}, std::nullopt},
        {"ui8 ", {}, std::nullopt},
        {"ch8*", {0x41, 0x42}, std::nullopt},             // a type without a number
        {"flt ", {0x00, 0x00, 0xC0, 0x7F}, std::nullopt}, // NaN is no number
    };
    for (const Case& c : cases) {
        // Integers and fixed-point types are big-endian, flt is little-endian. For sp78 the signed
        // 16-bit value is divided by 256: 0x2880 is 10368, giving 40.5, and 0xF680 is -2432,
        // giving -9.5. For fpe2 the divisor is 4: 0x1F40 is 8000, giving 2000.
        SMC::Value v{c.type, c.bytes};
        EXPECT_EQ(v.number(), c.number) << c.type;
    }
}

TEST(SMCTest, NumbersEncodeByType) {
    struct Case {
        const char* type;
        double value;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"fpe2", 1200.6, Bytes{0x12, 0xC2}},
        {"fpe2", 5000, Bytes{0x3F, 0xFF}},
        {"fpe2", -10, Bytes{0x00, 0x00}},
        {"ui8 ", 300, Bytes{0xFF}},
        {"flag", 300, Bytes{0xFF}},
        {"ui8 ", -3, Bytes{0x00}},
        {"ui8 ", 7.9, Bytes{0x07}},
        {"flt ", 40.0, Bytes{0x00, 0x00, 0x20, 0x42}},
        {"ui16", 300, std::nullopt},
        {"ui32", 300, std::nullopt},
        {"sp78", 40.5, std::nullopt},
        {"ui8 ", NAN, std::nullopt},
        {"flt ", INFINITY, std::nullopt},
    };
    // Out-of-range values are clamped, not wrapped: 300 becomes 0xFF in one byte, and -10 becomes
    // 0. For fpe2, 1200.6 times 4 is 4802.4, stored as 4802 or 0x12C2, and 5000 stops at 0x3FFF.
    // The types ui16, ui32 and sp78 can be read as numbers but not encoded, and NaN or infinity
    // gives no bytes.
    for (const Case& c : cases) EXPECT_EQ(SMC::encode(c.type, c.value), c.bytes) << c.type << " " << c.value;
}

TEST(SMCTest, ReadUsesKeyInformationThenReadsThatSize) {
    Controller c;
    c.fake->set("TC0P", "sp78", {0x28, 0x80});
    auto v = c.smc.read("TC0P");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (SMC::Value{"sp78", {0x28, 0x80}}));
    auto reads = c.fake->commands(SMCCommand::readKey);
    ASSERT_EQ(reads.size(), 1u);
    // The read request must carry the size that key information reported, 2 bytes for sp78.
    EXPECT_EQ(reads[0].dataSize, 2u);
    EXPECT_EQ(reads[0].key, SMC::keyCode("TC0P"));
    EXPECT_EQ(c.fake->commands(SMCCommand::keyInformation).size(), 1u);
    EXPECT_EQ(c.smc.number("TC0P"), 40.5);

    EXPECT_FALSE(c.smc.read("none"));
    c.fake->set("ZERO", "ui8 ", {});
    c.fake->set("HUGE", "ui8 ", Bytes(32, 1));
    // The store holds 32 bytes but now declares 33. A declared size of 0 or 33 makes the read
    // fail, though both keys exist.
    c.fake->setSize("HUGE", 33);
    EXPECT_FALSE(c.smc.read("ZERO"));
    EXPECT_FALSE(c.smc.read("HUGE"));
}

TEST(SMCTest, WritesSendTheEncodedBytesOnlyForWritableTypes) {
    Controller c;
    // Keys have to exist before a write, because the fake refuses unknown ones and the type that
    // selects the encoding is stored with the key.
    c.fake->set("F0Tg", "fpe2", {0, 0});
    c.fake->set("F0Md", "ui8 ", {0});
    c.fake->set("FS! ", "flag", {0});
    c.fake->set("F0Ac", "ui16", {0, 0});

    EXPECT_TRUE(c.smc.write("F0Tg", 1200.6));
    auto writes = c.fake->commands(SMCCommand::writeKey);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].dataSize, 2u);
    EXPECT_EQ(Bytes(writes[0].bytes, writes[0].bytes + 2), (Bytes{0x12, 0xC2}));

    EXPECT_TRUE(c.smc.write("F0Md", -3));
    EXPECT_TRUE(c.smc.write("FS! ", 300));
    // Reading back shows the clamped values: -3 was stored as 0 and 300 as 0xFF.
    EXPECT_EQ(c.smc.read("F0Md")->bytes, Bytes{0x00});
    EXPECT_EQ(c.smc.read("FS! ")->bytes, Bytes{0xFF});

    // The count is taken after the good writes. The refusals below must leave it unchanged, so
    // each is decided before a write command reaches the controller.
    size_t before = c.fake->commands(SMCCommand::writeKey).size();
    EXPECT_FALSE(c.smc.write("F0Ac", 300));
    EXPECT_FALSE(c.smc.write("F0Tg", NAN));
    EXPECT_FALSE(c.smc.write("nope", 1));
    EXPECT_FALSE(c.smc.write("F0Md", Bytes{1, 2}));  // two bytes to a one-byte key
    EXPECT_EQ(c.fake->commands(SMCCommand::writeKey).size(), before);
}

TEST(SMCTest, AllKeysWalksTheIndex) {
    Controller c;
    // The count is big-endian and includes the #KEY entry itself, hence 3 for three keys.
    c.fake->set("#KEY", "ui32", {0, 0, 0, 3});
    c.fake->set("FNum", "ui8 ", {1});
    c.fake->set("TC0P", "sp78", {0x28, 0x80});
    EXPECT_EQ(c.smc.allKeys(), (std::vector<std::string>{"#KEY", "FNum", "TC0P"}));

    c.fake->set("#KEY", "ui32", {0, 0, 0, 5});  // two indexes fail and are skipped
    EXPECT_EQ(c.smc.allKeys().size(), 3u);

    // Without a #KEY entry there is no count to walk, and the list is empty.
    Controller empty;
    EXPECT_TRUE(empty.smc.allKeys().empty());
}

TEST(SMCTest, FansListOnlyThoseWithASpeed) {
    Controller c;
    c.fake->set("FNum", "ui8 ", {2});
    c.fake->set("F0Ac", "fpe2", {0x1F, 0x40});
    c.fake->set("F0Mn", "fpe2", {0x04, 0xB0});
    c.fake->set("F0Md", "ui8 ", {1});
    c.fake->set("F1Mn", "fpe2", {0x04, 0xB0});  // fan 1 has no readable speed
    auto fans = FanInfo::read(c.smc);
    ASSERT_EQ(fans.size(), 1u);
    // Speeds are quarters: 0x1F40 gives 2000 and 0x04B0 gives 300. The absent maximum reads as 0,
    // while the absent target stays empty. FNum announces two fans, but the second has no F1Ac and
    // is left out.
    EXPECT_EQ(fans[0], FanInfo(0, 2000, 300, 0, std::nullopt, true));

    Controller none;
    EXPECT_TRUE(FanInfo::read(none.smc).empty());
}

TEST(SMCTest, ManualRulePrefersTheLowerCaseKey) {
    using Reader = std::map<std::string, double>;
    struct Case {
        Reader keys;
        bool manual;
    } cases[] = {
        {{{"F0md", 1}, {"F0Md", 0}}, true},
        {{{"F0Md", 1}}, true},
        {{}, false},
        {{{"F0md", 2}, {"F0Md", 1}}, false},
        {{{"F1Md", 1}}, false},  // another fan's key
    };
    for (const Case& c : cases) {
        auto reader = [&](const std::string& key) -> std::optional<double> {
            auto it = c.keys.find(key);
            if (it == c.keys.end()) return std::nullopt;
            return it->second;
        };
        // If the lower-case key exists it decides alone: F0md at 2 means not manual even with F0Md
        // at 1. The upper-case key is consulted when the other is absent, and a value of 1 means
        // manual.
        EXPECT_EQ(FanInfo::isManual(0, reader), c.manual);
    }
}

TEST(SMCTest, FanInfoJsonLeavesOutAnAbsentTarget) {
    FanInfo fan(1, 1800.5, 1200, 6000, std::nullopt, false);
    auto text = Json::toJson(fan, Json::Form::store);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"id":1,"manual":false,"maxRPM":6000.0,"minRPM":1200.0,"rpm":1800.5})");
    EXPECT_EQ(Json::fromJson<FanInfo>(*text, Json::Form::store), fan);
    // The text lacks manual, and it does not decode; a missing target, by contrast, is accepted
    // above.
    EXPECT_FALSE(Json::fromJson<FanInfo>(R"({"id":1,"rpm":1,"minRPM":1,"maxRPM":1})", Json::Form::store));
}

// The hwmon key store behind the controller on this machine.
TEST(SMCTest, HwmonKeyStoreAnswersTheControllerRules) {
    auto smc = SMC::open(TAVRIN_FIXTURES "/sys/laptop");
    ASSERT_TRUE(smc);
    EXPECT_EQ(smc->number("FNum"), 2.0);
    auto fans = FanInfo::read(*smc);
    ASSERT_EQ(fans.size(), 2u);
    // This fan reports neither minimum nor maximum, so both are 0.
    EXPECT_EQ(fans[0], FanInfo(0, 2100, 0, 0, std::nullopt, false));
    EXPECT_EQ(fans[1], FanInfo(1, 3400, 1200, 6000, 3500.0, true));
    EXPECT_EQ(smc->read("Tp00")->type, "flt ");
    // A flt holds 32 bits and cannot represent 41.2 exactly, hence the tolerance. 48.0 and 23.5
    // are exact in binary and can be compared directly.
    EXPECT_NEAR(*smc->number("Tp00"), 41.2, 1e-4);
    EXPECT_NEAR(*smc->number("Tp01"), 43.6, 1e-4);
    EXPECT_EQ(smc->number("Tg00"), 48.0);
    EXPECT_EQ(smc->number("PSTR"), 23.5);
    auto keys = smc->allKeys();
    // The # character sorts before letters and digits, so the count key leads the sorted list.
    EXPECT_EQ(keys.front(), "#KEY");
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(smc->number("#KEY"), static_cast<double>(keys.size()));
    // Writes are not carried out here and answer as a refused call.
    EXPECT_FALSE(smc->write("F1Md", 0.0));
    EXPECT_FALSE(smc->write("F1Tg", Bytes{0, 0, 0, 0}));
    // Still the value from the fixture, so the refused write changed nothing.
    EXPECT_EQ(smc->number("F1Md"), 1.0);

    EXPECT_FALSE(SMC::open(TAVRIN_FIXTURES "/sys/none"));
}

}  // namespace

}  // namespace sMCTest
