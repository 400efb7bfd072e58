/*
 * Checks how the health of an ATA disk is read from raw pages and judged. Two builders make the
 * pages, 0x84 with the status signature and 0x85 with the attribute table, and can spoil one
 * property at a time. HDDHealth::make then turns a decoded table into counters, from which
 * failing(), warning() and unknown() draw their verdicts. Absent is never the same as zero here: a
 * missing counter can make a disk unknown, while a zero speaks for it.
 */
#include "VantorCore/Readings/HDDHealth.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace hddHealthTest {
namespace {

// A fixed moment, 2023-11-14T22:13:20Z for 0, so that the stored JSON can be compared as text.
Date when(int s = 0) { return Date(std::chrono::seconds(1'700'000'000 + s)); }

std::vector<std::uint8_t> page84(std::uint8_t b5, std::uint8_t b6, std::size_t size = 16, std::uint8_t code = 0x84,
                                 std::uint16_t length = 12) {
    // Bytes are set only where the size allows, so even an empty page can be asked for.
    std::vector<std::uint8_t> page(size, 0);
    if (size > 0) page[0] = code;
    if (size > 3) {
        // The page length is high byte first, unlike the numbers inside the attribute table.
        page[2] = static_cast<std::uint8_t>(length >> 8);
        page[3] = static_cast<std::uint8_t>(length);
    }
    // The signature takes bytes 5 and 6, so seven bytes is the shortest page that can hold it; at
    // six, neither byte is written.
    if (size > 6) {
        page[5] = b5;
        page[6] = b6;
    }
    return page;
}

struct Entry {
    std::uint8_t id;
    std::uint64_t raw;
};

// A page 0x85 with `entries` in its first slots and a correct checksum unless told otherwise.
std::vector<std::uint8_t> page85(const std::vector<Entry>& entries, bool goodSum = true, std::size_t size = 520,
                                 std::uint8_t code = 0x85, std::uint16_t length = 516) {
    // Always built at full length and cut at the end, so the checksum does not depend on the size
    // asked for.
    std::vector<std::uint8_t> page(520, 0);
    page[0] = code;
    page[2] = static_cast<std::uint8_t>(length >> 8);
    page[3] = static_cast<std::uint8_t>(length);
    page[8] = 0x10;  // the structure's revision
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Slots are 12 bytes long and start at offset 10: the third entry begins at 34.
        const std::size_t at = 10 + 12 * i;
        page[at] = entries[i].id;
        // These bytes come back as 0x33, 100 and 98 in the decoded attribute; they differ so that
        // a mix-up would show.
        page[at + 1] = 0x33;
        page[at + 2] = 0x00;
        page[at + 3] = 100;
        page[at + 4] = 98;
        // Six bytes, low byte first: 0x12345678 is stored as 78 56 34 12 00 00. Anything above 48
        // bits is lost.
        for (std::size_t b = 0; b < 6; ++b) page[at + 5 + b] = static_cast<std::uint8_t>(entries[i].raw >> (8 * b));
        page[at + 11] = 0xEE;  // not read
    }
    const unsigned sum = std::accumulate(page.begin() + 8, page.begin() + 519, 0u);
    // Makes the 512 bytes from offset 8 add up to 0 modulo 256. If the sum is already a multiple
    // of 256, the cast turns 256 into 0.
    page[519] = static_cast<std::uint8_t>(256 - sum % 256);
    // Flipping the lowest bit moves the sum by exactly one, so the checksum is certain to be
    // wrong.
    if (!goodSum) page[519] ^= 1;
    page.resize(size);
    return page;
}

TEST(HDDHealthPages, StatusSignatures) {
    struct Case {
        std::vector<std::uint8_t> page;
        std::optional<bool> passed;
        const char* what;
    };
    const std::vector<Case> cases{
        {page84(0xC2, 0x4F), true, "passed"},
        {page84(0x2C, 0xF4), false, "threshold exceeded"},
        {page84(0x4F, 0xC2), std::nullopt, "swapped"},
        {page84(0x00, 0x00), std::nullopt, "other pair"},
        {page84(0xC2, 0x4F, 7), true, "seven bytes are enough"},
        {page84(0xC2, 0x4F, 6), std::nullopt, "too short"},
        {page84(0xC2, 0x4F, 16, 0x85), std::nullopt, "wrong page code"},
        {page84(0xC2, 0x4F, 16, 0x84, 2), std::nullopt, "page length 2"},
        {{}, std::nullopt, "empty"},
    };
    // Compares optionals, so a page that cannot be understood must give no status; reporting false
    // would call the disk failed.
    for (const Case& c : cases) EXPECT_EQ(HDDHealth::status(c.page), c.passed) << c.what;
}

TEST(HDDHealthPages, AttributeTable) {
    auto table = HDDHealth::attributes(page85({{5, 3}, {0, 9}, {197, 1}, {5, 99}, {9, 0x0000'1234'5678}}));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 3u);  // ID 0 skipped, the second 5 skipped
    EXPECT_EQ((*table)[0], (HDDHealth::ATAAttribute{5, 0x33, 100, 98, 3}));
    EXPECT_EQ((*table)[1].id, 197);
    EXPECT_EQ((*table)[2].raw, 0x1234'5678u);
    // A valid page without entries gives an empty table, whereas a rejected page gives none at
    // all.
    EXPECT_EQ(HDDHealth::attributes(page85({})), std::vector<HDDHealth::ATAAttribute>{});  // empty is valid

    struct Case {
        std::vector<std::uint8_t> page;
        const char* what;
    };
    // Each page has a single defect. The checksum starts at byte 8, so it stays correct when the
    // page code or length in the header is changed, and the rejection can only come from that
    // field.
    for (const Case& c : std::vector<Case>{{page85({{5, 1}}, false), "checksum"},
                                           {page85({{5, 1}}, true, 519), "519 bytes"},
                                           {page85({{5, 1}}, true, 520, 0x84), "page code 0x84"},
                                           {page85({{5, 1}}, true, 520, 0x85, 515), "page length 515"}})
        EXPECT_FALSE(HDDHealth::attributes(c.page)) << c.what;
}

TEST(HDDHealthReading, CountersFromTheTable) {
    using A = HDDHealth::ATAAttribute;
    // Some raw values carry more than the count in their upper bytes: 0x0001'0000'0005 has to read
    // as 5 errors, and 0x0032'0014'002A as 0x2A, which is 42 °C.
    const std::vector<A> table{{5, 0, 0, 0, 8},           {5, 0, 0, 0, 99},  // the first 5 wins
                               {199, 0, 0, 0, 0x0001'0000'0005}, {194, 0, 0, 0, 0x0032'0014'002A},
                               {9, 0, 0, 0, 4100},        {12, 0, 0, 0, 77}};
    HDDHealth h = HDDHealth::make(std::nullopt, "WD Elements", true, table, when());
    // Without a serial the name serves as the ID.
    EXPECT_EQ(h.id, "WD Elements");
    EXPECT_EQ(h.reallocated, 8u);
    EXPECT_EQ(h.crcErrors, 5u);
    EXPECT_EQ(h.celsius, 42);
    EXPECT_EQ(h.powerOnHours, 4100u);
    EXPECT_EQ(h.powerCycles, 77u);
    EXPECT_FALSE(h.pending);
    EXPECT_FALSE(h.uncorrectable);
    // The earlier counts cannot come from one table; make leaves them empty.
    EXPECT_FALSE(h.reallocatedBefore);
    EXPECT_FALSE(h.crcErrorsBefore);
    EXPECT_EQ(HDDHealth::make("S1", "WD", true, {}, when()).id, "S1");
    // 0 and 100 already lie outside the accepted range, so these temperatures are left out and not
    // clamped.
    for (std::uint64_t raw : {0x0000ull, 0x0064ull, 0x01FFull})
        EXPECT_FALSE(HDDHealth::make(std::nullopt, "x", true, {{194, 0, 0, 0, raw}}, when()).celsius) << raw;
}

TEST(HDDHealthReading, Verdicts) {
    auto healthy = [] {
        // The smallest set of facts for a good verdict: a passed status and zeros in 5, 197 and
        // 198.
        HDDHealth h = HDDHealth::make("S", "WD", true, {{5, 0, 0, 0, 0}, {197, 0, 0, 0, 0}, {198, 0, 0, 0, 0}}, when());
        return h;
    };
    enum Verdict { ok, warning, failing, unknown };
    auto verdictOf = [](const HDDHealth& h) {
        // The verdicts must exclude one another. Each counts as 0 or 1, so a sum of 2 means that
        // two hold at once; a sum of 0 is a healthy disk.
        int count = h.failing() + h.warning() + h.unknown();
        EXPECT_LE(count, 1);
        return h.failing() ? failing : h.warning() ? warning : h.unknown() ? unknown : ok;
    };
    struct Case {
        const char* what;
        std::function<void(HDDHealth&)> change;
        Verdict verdict;
    };
    // Growth decides for reallocated sectors: 8 after 7 fails, while 8 after 8 or with no earlier
    // count only warns. For CRC errors growth only warns, and a steady count is fine. In the last
    // row a known fault outweighs the missing counter, so the disk is failing and not unknown.
    const std::vector<Case> cases{
        {"healthy without crcErrors", [](HDDHealth&) {}, ok},
        {"no pending", [](HDDHealth& h) { h.pending.reset(); }, unknown},
        {"no passed", [](HDDHealth& h) { h.passed.reset(); }, unknown},
        {"no celsius or hours never matter", [](HDDHealth& h) { h.celsius.reset(); h.powerOnHours.reset(); }, ok},
        {"reallocated 8, before 8", [](HDDHealth& h) { h.reallocated = 8; h.reallocatedBefore = 8; }, warning},
        {"reallocated 8, before 7", [](HDDHealth& h) { h.reallocated = 8; h.reallocatedBefore = 7; }, failing},
        {"reallocated 8, no before", [](HDDHealth& h) { h.reallocated = 8; }, warning},
        {"crc 3, before 2", [](HDDHealth& h) { h.crcErrors = 3; h.crcErrorsBefore = 2; }, warning},
        {"crc 3, before 3", [](HDDHealth& h) { h.crcErrors = 3; h.crcErrorsBefore = 3; }, ok},
        {"passed false", [](HDDHealth& h) { h.passed = false; }, failing},
        {"pending 1", [](HDDHealth& h) { h.pending = 1; }, failing},
        {"uncorrectable 1, no reallocated", [](HDDHealth& h) { h.uncorrectable = 1; h.reallocated.reset(); }, failing},
    };
    for (const Case& c : cases) {
        HDDHealth h = healthy();
        c.change(h);
        EXPECT_EQ(verdictOf(h), c.verdict) << c.what;
    }
}

TEST(HDDHealthReading, StoreFormLeavesOutWhatIsAbsent) {
    HDDHealth h = HDDHealth::make("S1", "WD Elements", std::nullopt, {{5, 0, 0, 0, 2}}, when());
    // Set without a current CRC count, to show that the two fields are stored independently of
    // each other.
    h.crcErrorsBefore = 1;
    auto json = Json::toJson(h, Json::Form::store);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, R"({"crcErrorsBefore":1,"date":"2023-11-14T22:13:20Z","id":"S1","name":"WD Elements","reallocated":2})");
    EXPECT_EQ(Json::fromJson<HDDHealth>(*json, Json::Form::store), h);
    EXPECT_FALSE(Json::fromJson<HDDHealth>(R"({"id":"S1","name":"WD"})", Json::Form::store));  // the date must be there
}

TEST(HDDHealthUnit, Identity) {
    struct Case {
        const char* serial;
        // Optional because 0 is a valid location and gives "WD Elements@0", while no location
        // leaves the bare name.
        std::optional<std::uint32_t> location;
        const char* id;
    };
    // Serials are trimmed first. One that is empty or a filler such as "0000" gives way to the
    // name and the location in lower-case hex without leading zeros: 0x0014AB00 becomes 14ab00. In
    // the last row there is no location, and the text "blank" is kept as the ID.
    for (const Case& c : std::initializer_list<Case>{{"  WX41A  ", 0x02100000, "WX41A"},
                                                     {"0000", 0x02100000, "WD Elements@2100000"},
                                                     {"BLANK", 0x0014AB00, "WD Elements@14ab00"},
                                                     {" \t ", std::nullopt, "WD Elements"},
                                                     {"", 0, "WD Elements@0"},
                                                     {"blank", std::nullopt, "blank"}})
        EXPECT_EQ(HDDHealth::Unit::identity("WD Elements", c.serial, c.location), c.id) << c.serial;
}

}  // namespace
}  // namespace hddHealthTest
