/*
 * Covers the life of an activity line kept in a JSON file: start, update, end and expiry. Each
 * call takes the current time and the file path and works on the stored list, so the file is the
 * only state that passes between calls. Changes return either the resulting line or a refusal, and
 * current() gives the unexpired lines with the newest first. Times are offsets from one base
 * second, so that expiry can be tested exactly.
 */
#include "VantorCore/Companion/NotchActivities.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace notchActivitiesTest {
namespace {

namespace fs = std::filesystem;
namespace NA = NotchActivities;
using State = NotchActivity::State;

Date at(double seconds) { return Clock::fromSecondsSince1970(1'800'000'000 + seconds); }
// The inverse of at(), so expected expiry times can be written as small offsets.
double since(Date date) { return Clock::secondsSince1970(date) - 1'800'000'000; }

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// GoogleTest builds a new fixture for each test, so no lines carry over. The folder must be
// declared before the file, whose initializer uses it; the store folder inside is left for the
// first write to create.
class NotchFile : public ::testing::Test {
protected:
    NotchActivity started(const std::string& id, const std::string& title, std::optional<std::int64_t> percent = {},
                          std::optional<double> life = {}, double now = 0) {
        NA::Outcome outcome = NA::start(id, title, std::nullopt, percent, life, at(now), file);
        EXPECT_TRUE(std::holds_alternative<NotchActivity>(outcome)) << title;
        // Falls back to an empty line, so that a refusal is reported by the check above and does
        // not end the test with a bad variant access.
        return std::holds_alternative<NotchActivity>(outcome) ? std::get<NotchActivity>(outcome) : NotchActivity{};
    }
    std::vector<std::string> ids(double now = 0) {
        std::vector<std::string> out;
        for (const NotchActivity& line : NA::current(at(now), file)) out.push_back(line.id);
        return out;
    }
    TestFolder folder;
    fs::path file = folder / "store" / "notch-activities.json";
};

std::string repeated(const char* piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(NotchActivitiesClean, ControlsBecomeSpacesAndLengthIsCapped) {
    // Control and format characters turn into spaces before the ends are trimmed. The limit of 120
    // counts characters as a reader sees them, not bytes or code points: e with a combining accent
    // takes three bytes but counts once.
    struct Case {
        const char* name;
        std::string text, cleaned;
    } cases[] = {
        {"line break inside", "Nightly\nbackup", "Nightly backup"},
        {"tabs and blanks at the ends", " \t Build \t", "Build"},
        {"format character", "a\u200Bb", "a b"},
        {"only blanks and breaks", " \t\r\n ", ""},
        {"200 characters", std::string(200, 'x'), std::string(120, 'x')},
        {"letters of two bytes count once", repeated("ж", 130), repeated("ж", 120)},
        {"a letter with its accent is one character", repeated("e\u0301", 121), repeated("e\u0301", 120)},
        {"a joiner is a format character", "👩\u200D💻", "👩 💻"},
    };
    for (const Case& c : cases) EXPECT_EQ(NA::clean(c.text), c.cleaned) << c.name;
    // One letter under thousands of combining marks cannot swell the text past 8 bytes a character.
    std::string heavy = "a";
    // This makes 10,001 bytes that count as a single character, so the limit of 120 alone would
    // not shorten them; the result must fit in 960.
    for (int i = 0; i < 5000; ++i) heavy += "\u0301";
    EXPECT_LE(NA::clean(heavy).size(), 120u * 8);
}

TEST_F(NotchFile, StartRefusesWithoutTouchingTheFile) {
    EXPECT_EQ(std::get<NA::Refusal>(NA::start({}, " \t\n", {}, {}, {}, at(0), file)), NA::Refusal::noTitle);
    // The title is checked before the percentage, so 500 does not change the reason given.
    EXPECT_EQ(std::get<NA::Refusal>(NA::start({}, "", {}, 500, {}, at(0), file)), NA::Refusal::noTitle);
    EXPECT_FALSE(fs::exists(file));
    started("keep", "Kept");
    const std::string before = fileBytes(file);
    for (std::int64_t percent : {-1, 101}) {
        EXPECT_EQ(std::get<NA::Refusal>(NA::start({}, "T", {}, percent, {}, at(1), file)), NA::Refusal::badPercent);
        EXPECT_EQ(fileBytes(file), before);
    }
    // Both ends of the range are valid, and 0 is kept as a value distinct from no percentage.
    EXPECT_EQ(started("zero", "T", 0).percent, 0);
    EXPECT_EQ(started("full", "T", 100).percent, 100);
}

TEST_F(NotchFile, StartBoundsTheLifeAndMakesAnId) {
    // Lives are held between 60 seconds and one day: 10 becomes 60 and two days become 86400.
    // Without a life the line gets 1800 seconds, and 2700 is within bounds and stays.
    struct Case {
        std::optional<double> life;
        double expires;
    } cases[] = {{10, 60}, {2 * 86400, 86400}, {std::nullopt, 1800}, {2700, 2700}};
    for (const Case& c : cases) {
        const NotchActivity line = started("", "Build", {}, c.life);
        EXPECT_EQ(since(line.expires), c.expires);
        EXPECT_EQ(line.started, at(0));
        EXPECT_EQ(line.updated, at(0));
        EXPECT_EQ(line.state, State::running);
        EXPECT_TRUE(std::regex_match(line.id, std::regex("[0-9a-f]{8}"))) << line.id;
    }
    // An id of blanks counts as none and is replaced by a generated one.
    EXPECT_TRUE(std::regex_match(started("   ", "Build").id, std::regex("[0-9a-f]{8}")));
    const NA::Outcome detailed = NA::start("d", "T", std::string(" \n "), {}, {}, at(0), file);
    // A detail that is blank after cleaning is stored as an empty string, not as absent.
    EXPECT_EQ(std::get<NotchActivity>(detailed).detail, std::string(""));
}

TEST_F(NotchFile, StartReplacesTheSameIdAndKeepsTwentyLines) {
    started("a", "A");
    started("b", "B");
    ASSERT_TRUE(std::holds_alternative<NotchActivity>(NA::end("a", false, {}, at(1), file)));
    // Starting an ended id again gives a running line in place of the old one, not a second entry.
    const NotchActivity again = started("a", "A again", {}, {}, 2);
    EXPECT_EQ(again.state, State::running);
    EXPECT_EQ(ids(3), (std::vector<std::string>{"a", "b"}));
    const std::string bytes = fileBytes(file);
    EXPECT_LT(bytes.find("\"b\""), bytes.find("\"a\"")) << "the replaced line moves to the end: " << bytes;

    // Together with a and b this fills the list to its limit of 20, so the next start has to push
    // one out. The file begins with b by then, because restarting a moved that line to the end.
    for (int i = 0; i < 18; ++i) started("n" + std::to_string(i), "N", {}, {}, 10 + i);
    EXPECT_EQ(ids(100).size(), 20u);
    started("last", "Last", {}, {}, 50);
    const std::vector<std::string> now = ids(100);
    EXPECT_EQ(now.size(), 20u);
    EXPECT_EQ(std::count(now.begin(), now.end(), "b"), 0) << "the first line of the file went";
    EXPECT_EQ(now.front(), "last");
}

TEST_F(NotchFile, UpdateChangesOnlyARunningLine) {
    started("job", "Build", 10, 2700);
    const NA::Outcome changed = NA::update("job", std::string(" \n"), std::string("step 2"), 40, std::nullopt, at(600), file);
    // A reference into the outcome, which therefore has to be a named variable that outlives the
    // checks.
    const NotchActivity& line = std::get<NotchActivity>(changed);
    EXPECT_EQ(line.title, "Build") << "an empty title keeps the old one";
    EXPECT_EQ(line.detail, "step 2");
    EXPECT_EQ(line.percent, 40);
    EXPECT_EQ(since(line.expires), 600 + 2700) << "the previous span goes on";
    EXPECT_EQ(line.started, at(0));
    // Ids are compared exactly, and the leading blank is not trimmed away. The next call shows
    // that a bad percentage is reported even when the id is unknown.
    EXPECT_EQ(std::get<NA::Refusal>(NA::update(" job", {}, {}, {}, {}, at(601), file)), NA::Refusal::unknown);
    EXPECT_EQ(std::get<NA::Refusal>(NA::update("nope", {}, {}, 101, {}, at(601), file)), NA::Refusal::badPercent);

    started("short", "Short", {}, 60, 0);
    // The line ran out at 60, so at 700 it is treated as if it did not exist.
    EXPECT_EQ(std::get<NA::Refusal>(NA::update("short", {}, {}, {}, {}, at(700), file)), NA::Refusal::unknown);
    EXPECT_EQ(fileBytes(file).find("\"short\""), std::string::npos) << "the write pruned the expired line";
    ASSERT_TRUE(std::holds_alternative<NotchActivity>(NA::end("job", true, {}, at(800), file)));
    EXPECT_EQ(std::get<NA::Refusal>(NA::update("job", {}, {}, {}, {}, at(801), file)), NA::Refusal::unknown);
}

TEST_F(NotchFile, EndSetsStatePercentAndTenMinutesMore) {
    // Success raises a known percentage to 100 but does not invent one where there was none;
    // failure leaves it at the point reached.
    struct Case {
        const char* id;
        std::optional<std::int64_t> percent;
        bool failed;
        std::optional<std::int64_t> shown;
    } cases[] = {{"done40", 40, false, 100}, {"doneNone", {}, false, {}}, {"failed40", 40, true, 40}};
    for (const Case& c : cases) {
        started(c.id, "T", c.percent);
        const NA::Outcome ended = NA::end(c.id, c.failed, std::string("bye"), at(5), file);
        const NotchActivity& line = std::get<NotchActivity>(ended);
        EXPECT_EQ(line.percent, c.shown) << c.id;
        EXPECT_EQ(line.state, c.failed ? State::failed : State::done);
        EXPECT_EQ(line.detail, "bye");
        // The end at 5 plus 600 seconds replaces the longer life the line had from its start.
        EXPECT_EQ(since(line.expires), 605);
        EXPECT_EQ(std::get<NA::Refusal>(NA::end(c.id, false, {}, at(6), file)), NA::Refusal::unknown);
    }
    // The expiry moment is exclusive: at 604 the three lines are still listed, at 605 they are
    // gone.
    EXPECT_EQ(ids(604).size(), 3u);
    EXPECT_TRUE(ids(605).empty());
}

TEST_F(NotchFile, CurrentOrdersNewestFirstAndReadsOnlyWholeFiles) {
    started("old", "Old", {}, {}, 0);
    started("twin1", "T1", {}, {}, 5);
    started("twin2", "T2", {}, {}, 5);
    // The twins share a time and keep the order in which they were added.
    EXPECT_EQ(ids(10), (std::vector<std::string>{"twin1", "twin2", "old"}));

    const NotchActivity read = NA::current(at(10), file).back();
    EXPECT_EQ(read.started, at(0)) << "dates keep their fraction-free seconds";

    // Broken syntax, missing members and an unknown state each make the whole file read as empty,
    // without an error to the caller.
    for (const char* bad : {"{not json", "[{\"id\":\"x\"}]",
                            "[{\"id\":\"x\",\"title\":\"t\",\"state\":\"paused\",\"started\":1,\"updated\":1,\"expires\":9e9}]"}) {
        std::ofstream(file, std::ios::trunc) << bad;
        EXPECT_TRUE(NA::current(at(0), file).empty()) << bad;
    }
    // A null detail reads as absent, and times may carry fractions.
    std::ofstream(file, std::ios::trunc)
        << "[{\"id\":\"x\",\"title\":\"t\",\"detail\":null,\"state\":\"done\",\"started\":1.5,\"updated\":1,\"expires\":9e9}]";
    ASSERT_EQ(NA::current(at(0), file).size(), 1u);
    EXPECT_FALSE(NA::current(at(0), file)[0].detail);

    // Reading tolerates a broken file, but starting a line has to write, which would otherwise
    // destroy the old content.
    std::ofstream(file, std::ios::trunc) << "{not json";
    started("new", "New");
    EXPECT_EQ(ids(), (std::vector<std::string>{"new"}));
    // The search goes by prefix because the rest of the name is not fixed, and compares the bytes
    // to prove that the content was kept.
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        keptAside |= entry.path().filename().string().rfind("notch-activities.json.bad-", 0) == 0 &&
                     fileBytes(entry.path()) == "{not json";
    EXPECT_TRUE(keptAside) << "the undecodable file is set aside before the rewrite";
}

}  // namespace
}  // namespace notchActivitiesTest
