#include "RemoteCore/Wire/LiveProgress.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace liveProgressTest {
namespace {

using S = LiveProgressState;
const std::string key(32, '\x2a');

LiveProgressItem line(std::string id, std::string title, S state, double since) {
    return LiveProgressItem{std::move(id), std::move(title), state, std::nullopt, std::nullopt, std::nullopt,
                            Clock::fromSecondsSince1970(1'767'225'600 + since), "claude"};
}

std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(LiveProgressHeadline, WaitingBeforeWorkingBeforeDoneThenLatestThenFirst) {
    struct Case {
        const char* what;
        std::vector<LiveProgressItem> items;
        std::optional<std::string> headline;
        std::pair<int, int> rest;
    } cases[] = {
        {"no items", {}, std::nullopt, {0, 0}},
        {"only untitled lines count, none leaves",
         {line("a", "", S::working, 0), line("b", "", S::waiting, 0)}, std::nullopt, {1, 1}},
        {"a waiting line beats a later working one",
         {line("w", "Build", S::waiting, 0), line("k", "Test", S::working, 50)}, "w", {1, 0}},
        {"equal waiting lines: the first", {line("a", "A", S::waiting, 5), line("b", "B", S::waiting, 5)}, "a", {0, 1}},
        {"later of one state wins", {line("a", "A", S::working, 5), line("b", "B", S::working, 6)}, "b", {1, 0}},
        {"done only when all are done", {line("a", "A", S::done, 9), line("b", "B", S::done, 10)}, "b", {0, 0}},
        {"a done line never beats a working one", {line("k", "K", S::working, 0), line("d", "D", S::done, 99)}, "k", {0, 0}},
        // An untitled item with the headline's id still counts: only a titled one is left out.
        {"same id without title counts", {line("a", "A", S::waiting, 0), line("a", "", S::working, 0)}, "a", {1, 0}},
    };
    for (const Case& c : cases) {
        LiveProgress p{"Mac", c.items, std::nullopt};
        std::optional<LiveProgressItem> head = headline(p);
        EXPECT_EQ(head ? std::optional(head->id) : std::nullopt, c.headline) << c.what;
        EXPECT_EQ(restCounts(p), c.rest) << c.what;
    }
}

TEST(LiveProgressFlags, WaitingAndUnfinishedLookAtEveryItem) {
    LiveProgress p{"Mac", {}, std::nullopt};
    EXPECT_FALSE(hasWaiting(p));
    EXPECT_FALSE(hasUnfinished(p));
    p.items = {line("a", "", S::waiting, 0), line("b", "B", S::done, 0)};
    EXPECT_TRUE(hasWaiting(p));  // whatever its title
    EXPECT_TRUE(hasUnfinished(p));
    p.items = {line("b", "B", S::done, 0)};
    EXPECT_FALSE(hasUnfinished(p));
    EXPECT_TRUE(isEmpty(LiveProgressExtra{"5h", std::nullopt, std::nullopt}));
    EXPECT_FALSE(isEmpty(LiveProgressExtra{std::nullopt, std::nullopt, 0}));
}

TEST(LiveProgressSignature, ElevenPartsWithDashForWhatIsAbsent) {
    LiveProgressItem head = line("a1", "Fix tests", S::waiting, 0);
    head.step = 2;
    head.steps = 5;
    LiveProgressItem emptyText = line("b|2", "Ship | it", S::working, 0);
    emptyText.text = "";
    struct Case {
        LiveProgress progress;
        const char* signature;
    } cases[] = {
        {{"Mac", {}, std::nullopt}, "-|-|-|-|-|-|0|0|-|-|-"},
        {{"Mac", {head, line("x", "Other", S::working, 9)}, LiveProgressExtra{"5h", 40, std::nullopt}},
         "a1|waiting|2|5|-|Fix tests|1|0|5h|40|-"},
        {{"Mac", {emptyText}, LiveProgressExtra{}}, "b|2|working|-|-||Ship | it|0|0|-|-|-"},
    };
    for (const Case& c : cases) EXPECT_EQ(signature(c.progress), c.signature);

    // What stays out: the machine's name, the headline's kind and time, the other lines' details.
    LiveProgress a{"Mac", {head, line("x", "Other", S::working, 9)}, std::nullopt};
    LiveProgress b = a;
    b.mac = "Studio";
    b.items[0].kind = "script";
    b.items[0].since += std::chrono::seconds(1);
    b.items[1].title = "Changed";
    b.items[1].text = "more";
    EXPECT_EQ(signature(a), signature(b));
}

TEST(LiveProgressSealed, TheFirstRowKeepsTheHeadlineWithTwentyBareLinesInOrder) {
    LiveProgressItem head = line("h", std::string(100, 't'), S::waiting, 100);
    head.text = std::string(130, 'x');
    head.step = 3;
    std::vector<LiveProgressItem> items{head, line("h", "same id", S::working, 0), line("d", "Done", S::done, 0)};
    for (int i = 0; i < 25; ++i) items.push_back(line("o" + std::to_string(i), "Other", i % 3 == 0 ? S::waiting : S::working, i));
    LiveProgress p{"Mac", items, LiveProgressExtra{"5h", 40, 2}};

    std::optional<std::string> text = sealed(p, key);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), maxLiveProgressSealedLength);
    std::optional<LiveProgress> opened = openSealedLiveProgress(*text, key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->mac, "Mac");
    EXPECT_EQ(opened->extra, p.extra);
    ASSERT_EQ(opened->items.size(), 21u);  // same id and done lines left out, 20 of the 25 others
    EXPECT_EQ(opened->items[0].title, std::string(80, 't'));
    EXPECT_EQ(opened->items[0].text, std::string(120, 'x'));
    EXPECT_EQ(opened->items[0].step, 3);
    EXPECT_EQ(opened->items[0].since, head.since);
    for (int i = 0; i < 20; ++i) {
        const LiveProgressItem& bare = opened->items[1 + i];
        EXPECT_EQ(bare, (LiveProgressItem{"", "", i % 3 == 0 ? S::waiting : S::working, std::nullopt, std::nullopt,
                                          std::nullopt, Clock::fromSecondsSince1970(0), ""}))
            << i;
    }
}

TEST(LiveProgressSealed, LongTitlesOfCombiningMarksAndEmojiAreCutWholeUntilTheTextFits) {
    // Each unit is two user-perceived characters: a letter with seven combining accents (15 bytes)
    // and a family emoji joined by zero-width joiners (18 bytes). A cut inside either would show.
    const std::string unit = "e\u0301\u0301\u0301\u0301\u0301\u0301\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467";
    LiveProgressItem head = line("h", repeated(unit, 500), S::waiting, 0);
    head.text = repeated(unit, 500);
    std::vector<LiveProgressItem> items{head};
    for (int i = 0; i < 25; ++i) items.push_back(line("o" + std::to_string(i), repeated(unit, 500), S::working, i));
    LiveProgress p{"Mac", items, std::nullopt};

    std::optional<std::string> text = sealed(p, key);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), maxLiveProgressSealedLength);
    std::optional<LiveProgress> opened = openSealedLiveProgress(*text, key);
    ASSERT_TRUE(opened);
    // Rows one to three hold 80+120, 48+64 or 24+32 characters of 16.5 bytes with 20 bare lines of
    // about 58 bytes, all beyond 2800 characters of base64; the last row keeps the headline alone.
    ASSERT_EQ(opened->items.size(), 1u);
    EXPECT_EQ(opened->items[0].title, repeated(unit, 12));
    EXPECT_EQ(opened->items[0].text, repeated(unit, 16));

    // A headline whose characters are so long that even 24 of them do not fit gives nothing: a flag's
    // tag sequence carrying a hundred accents is one character of 228 bytes.
    const std::string flag = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";
    std::string flags = repeated(flag + repeated("\u0301", 100), 40);
    EXPECT_FALSE(sealed(LiveProgress{"Mac", {line("h", flags, S::working, 0)}, std::nullopt}, key));
}

}  // namespace
}  // namespace liveProgressTest
