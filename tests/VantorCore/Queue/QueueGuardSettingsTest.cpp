/*
 * Checks the queue guard settings in three areas: the plain value type, loading it from a defaults
 * store, and turning durations into seconds and back into text. The load tests write single keys
 * into a store in a temporary folder and compare the loaded object with a baseline of defaults, so
 * they rely on equality covering all fields, which an earlier test proves. One test uses the
 * shared suite instead and has to take its key out again. The duration table is run twice, once in
 * the locale in force and once in a locale with a decimal comma, and must give the same answers.
 */
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include "ChildProcess.hpp"
#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace queueGuardSettingsTest {

namespace {

// The baseline for whole-object comparisons: a field that a test did not mean to change shows up
// as a difference without being named.
const QueueGuardSettings defaults{};

TEST(QueueGuardSettingsTest, DefaultsAndTwoValueConstructor) {
    EXPECT_EQ(defaults.silentMinutes, 10);
    EXPECT_EQ(defaults.limitMinutes, 0);
    EXPECT_EQ(defaults.stopSilentMinutes, 30);
    EXPECT_TRUE(defaults.simulatorCheck);
    EXPECT_EQ(defaults.simulatorJobs, 0);
    EXPECT_EQ(defaults.slotCeiling, 2);
    EXPECT_TRUE(defaults.shutDownAfterJob);
    EXPECT_TRUE(defaults.shutDownIdleSimulators);

    // The arguments are the silent minutes and then the limit minutes. The other six fields must
    // keep their defaults, which the comparison with `expected` checks as well.
    QueueGuardSettings made(5, 120);
    QueueGuardSettings expected;
    expected.silentMinutes = 5;
    expected.limitMinutes = 120;
    EXPECT_EQ(made, expected);
    EXPECT_NE(made, defaults);
}

TEST(QueueGuardSettingsTest, EqualOnlyWhenEveryFieldIsEqual) {
    // One entry per field, each setting a value that differs from the default. A field added to
    // the settings needs an entry here, or an equality that leaves it out would go unnoticed. The
    // lambdas capture nothing, so they convert to plain function pointers.
    auto changes = std::initializer_list<void (*)(QueueGuardSettings&)>{
        [](QueueGuardSettings& s) { s.silentMinutes = 5; },
        [](QueueGuardSettings& s) { s.limitMinutes = 60; },
        [](QueueGuardSettings& s) { s.stopSilentMinutes = 10; },
        [](QueueGuardSettings& s) { s.simulatorCheck = false; },
        [](QueueGuardSettings& s) { s.simulatorJobs = 1; },
        [](QueueGuardSettings& s) { s.slotCeiling = 4; },
        [](QueueGuardSettings& s) { s.shutDownAfterJob = false; },
        [](QueueGuardSettings& s) { s.shutDownIdleSimulators = false; },
    };
    for (auto change : changes) {
        // A new object in each round, so that exactly one field differs from the defaults.
        QueueGuardSettings changed;
        change(changed);
        EXPECT_NE(changed, defaults);
    }
}

// GoogleTest builds a new fixture for each test, so keys set in one test do not reach the next.
class QueueGuardLoadTest : public ::testing::Test {
protected:
    // Must stay declared before `store`: members are initialised in this order, and the store is
    // opened in this folder.
    TestFolder folder;
    UserDefaults store = *UserDefaults::open("queue", folder.path());
};

TEST_F(QueueGuardLoadTest, NothingStoredGivesTheDefaults) {
    // A null store is allowed and means the same as an empty one.
    EXPECT_EQ(QueueGuardSettings::load(nullptr), defaults);
    EXPECT_EQ(QueueGuardSettings::load(&store), defaults);
}

// All stored values differ from their defaults, so a key that is not read changes the result. The
// five numbers also differ from each other, so two swapped keys would show.
TEST_F(QueueGuardLoadTest, ReadsEveryKey) {
    store.set(QueueGuardSettings::silentKey, std::int64_t{20});
    store.set(QueueGuardSettings::limitKey, std::int64_t{240});
    store.set(QueueGuardSettings::stopSilentKey, std::int64_t{60});
    store.set(QueueGuardSettings::simulatorCheckKey, false);
    store.set(QueueGuardSettings::simulatorJobsKey, std::int64_t{3});
    store.set(QueueGuardSettings::slotsKey, std::int64_t{4});
    store.set(QueueGuardSettings::afterJobKey, false);
    store.set(QueueGuardSettings::idleKey, false);
    QueueGuardSettings expected(20, 240);
    expected.stopSilentMinutes = 60;
    expected.simulatorCheck = false;
    expected.simulatorJobs = 3;
    expected.slotCeiling = 4;
    expected.shutDownAfterJob = false;
    expected.shutDownIdleSimulators = false;
    EXPECT_EQ(QueueGuardSettings::load(&store), expected);
}

TEST_F(QueueGuardLoadTest, NumbersAreClamped) {
    struct Case {
        std::string_view key;
        std::int64_t stored;
        // A pointer to member lets one loop check different fields.
        int QueueGuardSettings::*field;
        int expected;
    };
    // The slot ceiling has a lower bound of 1 and the other numbers one of 0: -3 slots become 1,
    // -5 silent minutes become 0. The range of int is applied too: 2^40 has to load as the largest
    // int, where merely keeping its low 32 bits would give 0.
    const Case cases[] = {
        {QueueGuardSettings::slotsKey, 0, &QueueGuardSettings::slotCeiling, 1},
        {QueueGuardSettings::slotsKey, -3, &QueueGuardSettings::slotCeiling, 1},
        {QueueGuardSettings::slotsKey, 1, &QueueGuardSettings::slotCeiling, 1},
        {QueueGuardSettings::silentKey, -5, &QueueGuardSettings::silentMinutes, 0},
        {QueueGuardSettings::silentKey, 0, &QueueGuardSettings::silentMinutes, 0},
        {QueueGuardSettings::silentKey, 1, &QueueGuardSettings::silentMinutes, 1},
        {QueueGuardSettings::limitKey, -1, &QueueGuardSettings::limitMinutes, 0},
        {QueueGuardSettings::stopSilentKey, -30, &QueueGuardSettings::stopSilentMinutes, 0},
        {QueueGuardSettings::simulatorJobsKey, -2, &QueueGuardSettings::simulatorJobs, 0},
        // Whole numbers beyond what the field holds stay at its ends.
        {QueueGuardSettings::limitKey, std::int64_t{1} << 40, &QueueGuardSettings::limitMinutes,
         std::numeric_limits<int>::max()},
        {QueueGuardSettings::slotsKey, -(std::int64_t{1} << 40), &QueueGuardSettings::slotCeiling, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        store.set(c.key, c.stored);
        EXPECT_EQ(QueueGuardSettings::load(&store).*c.field, c.expected);
        // Empties the store again, so that each case runs with its own key alone.
        store.remove(c.key);
    }
}

// A value of another kind is refused, not converted: 10.5 is not cut to 10, true is not 1, 4.0 is
// not 4 although it is whole, and the integer 0 is not false.
TEST_F(QueueGuardLoadTest, OtherKindsGiveTheDefault) {
    store.set(QueueGuardSettings::silentKey, std::string("10"));
    store.set(QueueGuardSettings::limitKey, 10.5);
    store.set(QueueGuardSettings::stopSilentKey, true);
    store.set(QueueGuardSettings::slotsKey, 4.0);
    store.set(QueueGuardSettings::simulatorCheckKey, std::int64_t{7});
    store.set(QueueGuardSettings::afterJobKey, std::int64_t{0});
    store.set(QueueGuardSettings::idleKey, std::string("false"));
    EXPECT_EQ(QueueGuardSettings::load(&store), defaults);

    store.set(QueueGuardSettings::silentKey, 10.5);
    EXPECT_EQ(QueueGuardSettings::load(&store).silentMinutes, QueueGuardSettings::defaultSilent);
}

TEST_F(QueueGuardLoadTest, EveryLoadSeesAnotherProcessWrite) {
    // Loading before the other process writes matters: settings remembered from this call would
    // make the checks after the write fail.
    EXPECT_EQ(QueueGuardSettings::load(&store).slotCeiling, 2);
    ASSERT_EQ(runInChild([&] {
                  // The child opens the suite itself, so the change can reach the parent only
                  // through what is stored in the folder, not through shared memory.
                  auto other = UserDefaults::open("queue", folder.path());
                  other->set(QueueGuardSettings::slotsKey, std::int64_t{3});
                  other->set(QueueGuardSettings::idleKey, false);
                  return 0;
              }),
              0);

    QueueGuardSettings loaded = QueueGuardSettings::load(&store);
    EXPECT_EQ(loaded.slotCeiling, 3);
    EXPECT_FALSE(loaded.shutDownIdleSimulators);
}

// Opening the suite by name without a folder must reach the same place that loadShared reads.
TEST(QueueGuardSettingsTest, SharedSuiteLivesInTheConfigurationFolder) {
    auto shared = UserDefaults::open(QueueGuardSettings::suite);
    ASSERT_TRUE(shared);
    shared->set(QueueGuardSettings::silentKey, std::int64_t{30});
    EXPECT_EQ(QueueGuardSettings::loadShared().silentMinutes, 30);
    // The suite outlives this test, so the key is removed. The comparison after it holds only
    // while no other guard key is left in the suite.
    shared->remove(QueueGuardSettings::silentKey);
    EXPECT_EQ(QueueGuardSettings::loadShared(), defaults);
}

struct DurationCase {
    const char* text;
    // Empty when the text must be refused, which is different from an accepted 0.
    std::optional<double> seconds;
};

// Groups add up, and a unit may repeat: 1d1h1m1s is 86400 + 3600 + 60 + 1 = 90061, and 30m30m is
// 3600. The largest accepted length is 30 days, 2592000 seconds, in both forms. Groups that add up
// to zero are refused, while a plain 0 or a word such as none gives 0. Blanks are allowed around
// the text but not between groups.
const DurationCase durationCases[] = {
    // Groups of a number and a unit.
    {"2h", 7200},
    {"1h30m", 5400},
    {"1.5h", 5400},
    {".5h", 1800},
    {"5.m", 300},
    {" 45M ", 2700},
    {"\t10s\n", 10},
    {"1d1h1m1s", 90061},
    {"30m30m", 3600},
    {"30d", 2592000},
    {"31d", std::nullopt},
    {"0m", std::nullopt},
    {"0h0s", std::nullopt},
    {"1h30", std::nullopt},
    {"1h 30m", std::nullopt},
    {"5min", std::nullopt},
    {"h", std::nullopt},
    {"1hm", std::nullopt},
    {"1.2.3h", std::nullopt},
    {".h", std::nullopt},
    {"1w", std::nullopt},
    {"1,5h", std::nullopt},
    {"-1h", std::nullopt},
    {"99999999999999999999999999999999999999999999999999d", std::nullopt},
    // Words and plain numbers of seconds.
    {"0", 0},
    {"none", 0},
    {" OFF ", 0},
    {" No ", 0},
    {"NONE", 0},
    {"nothing", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"1e3", 1000},
    {"0x10", 16},
    {"+5", 5},
    {"90", 90},
    {"2.5", 2.5},
    {"0.0", 0},
    {"-0", 0},
    {"-5", std::nullopt},
    {"2592000", 2592000},
    {"2592001", std::nullopt},
    {"2592000.5", std::nullopt},
    {"1e400", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"1,5", std::nullopt},
};

void expectDurations() {
    for (const auto& c : durationCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        auto parsed = QueueGuardSettings::parseDuration(c.text);
        EXPECT_EQ(parsed, c.seconds);
        if (parsed) {
            // Negative zero compares equal to zero, so the check above would let "-0" come back as
            // -0.0; the sign needs its own test.
            EXPECT_FALSE(std::signbit(*parsed));
        }
    }
}

TEST(QueueGuardSettingsTest, ParseDuration) {
    expectDurations();
    // Text may carry a NUL from wherever it came; it is not a number or a unit.
    EXPECT_EQ(QueueGuardSettings::parseDuration(std::string_view("5\0", 2)), std::nullopt);
    // The literal is split because "\030" would be read as one octal escape. The length is given
    // since a view made from the bare literal would end at the NUL and hold just "1h".
    EXPECT_EQ(QueueGuardSettings::parseDuration(std::string_view("1h\0" "30m", 6)), std::nullopt);
}

// A locale whose decimal separator is a comma: an installed one, else one compiled into
// `scratch` from the system's locale sources (LOCPATH then points there).
const char* commaLocale(const TestFolder& scratch) {
    // A successful setlocale also switches the process to that locale, so the caller finds it in
    // force. The separator is checked as well, because the name alone does not prove a comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            return name;
        }
    }
    auto built = Bounded::run("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", (scratch / "de_DE.UTF-8").string()}, 60);
    if (built.status != 0) return nullptr;
    ::setenv("LOCPATH", scratch.path().c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        return "de_DE.UTF-8";
    }
    // LOCPATH or the locale may have changed by now, so the caller has to restore both even after
    // a null answer.
    return nullptr;
}

TEST(QueueGuardSettingsTest, ParseDurationIgnoresTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    TestFolder scratch;
    const char* found = commaLocale(scratch);
    if (found == nullptr) {
        ::unsetenv("LOCPATH");
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma can be had";
    }
    // With a decimal comma in force, "1.5h" must still give 5400 and "1,5" must still be refused;
    // number parsing that follows the locale would fail here.
    expectDurations();
    EXPECT_EQ(QueueGuardSettings::parseDuration("1,5"), std::nullopt);
    // The locale belongs to the whole process, so later tests would inherit the comma. EXPECT
    // checks do not leave the test, so this is reached even after one fails.
    std::setlocale(LC_ALL, previous.c_str());
    ::unsetenv("LOCPATH");
}

TEST(QueueGuardSettingsTest, Spoken) {
    const std::pair<double, const char*> cases[] = {
        {7200, "2 h"},
        {5400, "90 min"},
        {120, "2 min"},
        {90, "90 s"},
        {0, "0 s"},
        {59.5, "1 min"},
        {59.4, "59 s"},
        {3599.6, "1 h"},
        {61, "61 s"},
        {60, "1 min"},
        {3600, "1 h"},
        {86400, "24 h"},
        {2592000, "720 h"},
        {0.4, "0 s"},
        {-0.4, "0 s"},
        {-0.5, "-1 s"},
        {-120, "-120 s"},
        // Not a duration at all: clamped, never undefined.
        {std::numeric_limits<double>::quiet_NaN(), "0 s"},
        {std::numeric_limits<double>::infinity(), "1000000000000000 s"},
        {-std::numeric_limits<double>::infinity(), "-1000000000000000 s"},
        {1e300, "1000000000000000 s"},
    };
    for (auto [seconds, expected] : cases) {
        EXPECT_EQ(QueueGuardSettings::spoken(seconds), expected) << seconds;
    }
}

}  // namespace

}  // namespace queueGuardSettingsTest
