/*
 * `LendInputs` and `LendState` are written to and read from JSON in the store form. The `members`
 * table and `sample()` describe the same reading, once as text and once as a struct, so a changed
 * value has to be changed in both. `inputsJson` builds the text from the table and can leave out
 * or alter one member for the refusals.
 */
#include "VantorCore/Lending/LendRule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lendJsonTest {

namespace {

// The members of one reading, in key order, as JSON text.
const std::vector<std::pair<std::string, std::string>> members = {
    {"allowed", "true"},      {"displayAssertion", "false"},  {"idleSeconds", "12.5"},
    {"idleThresholdMinutes", "5"}, {"lidOpen", "true"},       {"memoryPressure", "\"warning\""},
    {"onAC", "true"},         {"otherCPUPercent", "35.25"},   {"ownQueueBusy", "false"},
    {"screenLocked", "true"}, {"secondsSinceLock", "61.5"},     {"thermal", "\"fair\""},
};

// The reading without the member `left` and with `changed` in place of its member's value.
std::string inputsJson(const std::string& left = "", const std::pair<std::string, std::string>& changed = {}) {
    std::string text = "{";
    for (const auto& [key, value] : members) {
        if (key == left) continue;
        // A length above 1 means that a member already follows the brace. Going by position in the
        // table would leave a leading comma when the first member is skipped.
        if (text.size() > 1) text += ",";
        text += "\"" + key + "\":" + (key == changed.first ? changed.second : value);
    }
    return text + "}";
}

LendInputs sample() {
    // `displayAssertion` and `ownQueueBusy` are not set here and must default to false to match
    // the table.
    LendInputs in;
    in.idleSeconds = 12.5;
    in.screenLocked = true;
    in.secondsSinceLock = 61.5;
    in.onAC = true;
    in.lidOpen = true;
    in.thermal = Thermal::fair;
    in.memoryPressure = MemoryPressureLevel::warning;
    in.otherCPUPercent = 35.25;
    in.idleThresholdMinutes = 5;
    in.allowed = true;
    return in;
}

TEST(LendJson, InputsTravelWithTheirFieldNamesAndLevelWords) {
    // Compared as exact text, so the order of the table is also the order the writer must produce.
    EXPECT_EQ(Json::toJson(sample(), Json::Form::store), inputsJson());
    EXPECT_EQ(Json::fromJson<LendInputs>(inputsJson(), Json::Form::store), sample());
    // A whole number reads into a floating-point member.
    auto whole = Json::fromJson<LendInputs>(inputsJson("", {"secondsSinceLock", "61"}), Json::Form::store);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->secondsSinceLock, 61.0);
}

TEST(LendJson, InputsWithAnyKeyMissingOrAForeignLevelDoNotDecode) {
    // The names are listed again by hand: a new member belongs here too, or its absence goes
    // untested.
    const std::vector<std::string> keys = {"idleSeconds",     "screenLocked",    "secondsSinceLock", "onAC",
                                           "lidOpen",         "displayAssertion", "thermal",         "memoryPressure",
                                           "otherCPUPercent", "ownQueueBusy",    "idleThresholdMinutes", "allowed"};
    for (const std::string& key : keys) EXPECT_FALSE(Json::fromJson<LendInputs>(inputsJson(key), Json::Form::store)) << key;
    // Level words are matched with their case, a whole-number member takes no fraction, and
    // neither 1 nor quoted digits are converted.
    for (const auto& changed : std::vector<std::pair<std::string, std::string>>{
             {"thermal", "\"warm\""}, {"thermal", "2"}, {"memoryPressure", "\"Warning\""},
             {"idleThresholdMinutes", "5.5"}, {"allowed", "1"}, {"idleSeconds", "\"12\""}}) {
        EXPECT_FALSE(Json::fromJson<LendInputs>(inputsJson("", changed), Json::Form::store)) << inputsJson("", changed);
    }
}

TEST(LendJson, StateNeedsBothKeysAndAKnownReasonWord) {
    LendState state{false, LendReason::inUse};
    EXPECT_EQ(Json::toJson(state, Json::Form::store), R"({"free":false,"reason":"inUse"})");
    EXPECT_EQ(Json::fromJson<LendState>(R"({"free":true,"reason":"free"})", Json::Form::store),
              (LendState{true, LendReason::free}));
    // An unknown word refuses the record as a whole; no substitute reason is filled in.
    EXPECT_FALSE(Json::fromJson<LendState>(R"({"free":false,"reason":"sleepy"})", Json::Form::store));
    EXPECT_FALSE(Json::fromJson<LendState>(R"({"free":false})", Json::Form::store));
    EXPECT_FALSE(Json::fromJson<LendState>(R"({"reason":"busy"})", Json::Form::store));
}

}  // namespace

}  // namespace lendJsonTest
