/*
 * Checks the small JSON file through which the state of other Macs is written and read back. State
 * holds a time stamp and a list of Mac entries; write() stores it, and load() returns it only if
 * it decodes completely and its stamp is recent enough for the given moment. The tests fix the
 * stamp and move the moment of loading, so nothing depends on the real clock. The rest covers the
 * exact bytes of the file, the overload flag and the choice of language for the reasons.
 */
#include "VantorCore/Lending/MacsBeacon.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

namespace macsBeaconTest {

namespace {

using namespace std::chrono_literals;
using MacsBeacon::Mac;
using MacsBeacon::State;

// The stamp used throughout. It has whole seconds, the form that the file holds.
const Date at = *IsoDate::parse("2026-12-16T10:00:00Z");

// Fills in the optional fields too, so writing and reading it back covers every key the expected
// file text shows.
Mac reachable() {
    Mac m;
    m.id = "link-1";
    m.name = "Studio";
    m.reachable = true;
    m.level = "busy";
    m.reasons = {"CPU full: 7.5 of 8 cores"};
    m.reasonsRu = std::vector<std::string>{"ЦП загружен: 7,5 из 8 ядер"};
    m.reasonsHe = std::vector<std::string>{"המעבד מלא"};
    m.aiTasks = 3;
    m.queueRunning = 1;
    m.queueWaiting = 2;
    return m;
}

// Leaves the rest at its defaults. The slash in the name is there to show how the writer escapes
// it.
Mac unreachable() {
    Mac m;
    m.id = "link-2";
    m.name = "Air/2";
    return m;
}

TEST(MacsBeaconTest, AStateIsFreshForUnderTwoMinutesAndUpToFiveSecondsAhead) {
    TestFolder folder;
    const auto file = folder / "macs-state.json";
    const State state{at, {reachable(), unreachable()}};
    MacsBeacon::write(state, file);
    const std::pair<std::chrono::seconds, bool> cases[] = {
        {0s, true}, {119s, true}, {120s, false}, {121s, false}, {-5s, true}, {-6s, false}};
    for (const auto& [age, loads] : cases) {
        // Positive ages lie after the stamp, negative ones before it. The accepted range runs from
        // -5 s, included, to 120 s, excluded.
        std::optional<State> loaded = MacsBeacon::load(at + age, file);
        EXPECT_EQ(loaded.has_value(), loads) << age.count();
        if (loaded) {
            EXPECT_EQ(*loaded, state);
        }
    }
    // Fractions of a second count as they are.
    EXPECT_TRUE(MacsBeacon::load(at + 119'999ms, file));
    EXPECT_FALSE(MacsBeacon::load(at - 5'001ms, file));
}

// Keys come out in alphabetical order while the Macs keep the order of the list. Unset optionals
// are left out entirely, but a task count of 0 and an empty list of reasons are still written.
TEST(MacsBeaconTest, TheFileIsInTheStoreFormAndAnUnreachableMacHasOnlyItsRequiredKeys) {
    TestFolder folder;
    // The test does not create "nested"; write() has to.
    const auto file = folder / "nested/macs-state.json";
    MacsBeacon::write(State{at, {unreachable(), reachable()}}, file);
    EXPECT_EQ(Files::read(file).value_or(""),
              R"({"at":"2026-12-16T10:00:00Z","macs":[)"
              R"({"aiTasks":0,"id":"link-2","name":"Air\/2","reachable":false,"reasons":[]},)"
              R"({"aiTasks":3,"id":"link-1","level":"busy","name":"Studio","queueRunning":1,"queueWaiting":2,)"
              R"("reachable":true,"reasons":["CPU full: 7.5 of 8 cores"],"reasonsHe":["המעבד מלא"],)"
              R"("reasonsRu":["ЦП загружен: 7,5 из 8 ядер"]}]})");
}

TEST(MacsBeaconTest, MissingUndecodableOrIncompleteFilesReadAsNone) {
    TestFolder folder;
    const auto file = folder / "macs-state.json";
    EXPECT_EQ(MacsBeacon::load(at, file), std::nullopt);
    // Besides text that is no JSON, these lack the stamp, give it a fraction of a second, omit
    // aiTasks, or hold a string where a boolean belongs. One bad Mac rejects the whole file.
    const char* bad[] = {
        "",
        "not json",
        R"({"macs":[]})",
        R"({"at":"2026-12-16T10:00:00.5Z","macs":[]})",
        R"({"at":"2026-12-16T10:00:00Z","macs":[{"id":"a","name":"b","reachable":true,"reasons":[]}]})",
        R"({"at":"2026-12-16T10:00:00Z","macs":[{"id":"a","name":"b","reachable":"yes","reasons":[],"aiTasks":0}]})",
    };
    for (const char* text : bad) {
        // A write that failed would leave the previous text in place and test it twice, so the
        // test stops here. Loading at the stamp itself rules out age as the cause of the refusal.
        ASSERT_TRUE(Files::writeAtomically(file, text));
        EXPECT_EQ(MacsBeacon::load(at, file), std::nullopt) << text;
    }
    // Unknown keys are passed over; null optionals read as absent.
    ASSERT_TRUE(Files::writeAtomically(
        file, R"({"at":"2026-12-16T10:00:00Z","extra":1,"macs":[{"id":"a","name":"b","reachable":false,)"
              R"("reasons":[],"aiTasks":0,"level":null,"colour":"red"}]})"));
    std::optional<State> loaded = MacsBeacon::load(at, file);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->macs.size(), 1u);
    EXPECT_EQ(loaded->macs[0].level, std::nullopt);
}

TEST(MacsBeaconTest, OverloadedAndReasonsByLanguage) {
    const std::pair<std::optional<std::string>, bool> levels[] = {
        {std::nullopt, false}, {"ok", false}, {"busy", false}, {"overloaded", true}, {"critical", true}, {"Critical", false}};
    // Only the exact words "overloaded" and "critical" count; a missing level or a capital letter
    // does not.
    for (const auto& [level, overloaded] : levels) {
        Mac m = unreachable();
        m.level = level;
        EXPECT_EQ(m.overloaded(), overloaded) << level.value_or("(none)");
    }

    Mac full = reachable();
    EXPECT_EQ(full.reasonsIn("ru"), *full.reasonsRu);
    EXPECT_EQ(full.reasonsIn("he"), *full.reasonsHe);
    // Language codes are matched exactly too, so "RU" gets the plain reasons like any language
    // without its own list.
    for (const char* other : {"en", "de", "", "RU"}) EXPECT_EQ(full.reasonsIn(other), full.reasons) << other;
    Mac english = reachable();
    // Without a translation the reader gets the plain reasons and not an empty list.
    english.reasonsRu.reset();
    english.reasonsHe.reset();
    EXPECT_EQ(english.reasonsIn("ru"), english.reasons);
    EXPECT_EQ(english.reasonsIn("he"), english.reasons);
}

TEST(MacsBeaconTest, TheFileLivesInTheDataDirectory) {
    EXPECT_EQ(MacsBeacon::url(), VantorStore::directory() / "macs-state.json");
    EXPECT_EQ(MacsBeacon::freshFor, 120.0);
    EXPECT_EQ(MacsBeacon::askEvery, 60.0);
}

}  // namespace

}  // namespace macsBeaconTest
