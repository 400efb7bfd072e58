/*
 * Checks how the name dictionary is learned, kept or given up, and how the outcome reaches the
 * health report. A scripted Resolver stands in for the system: NameLearning calls its lookup
 * function, which sends log lines straight back into the same NameLearning and moves a clock of
 * its own. No test therefore waits or touches the network. The last test needs none of this and
 * works on health values alone.
 */
#include "VantorCore/NetTrail/NameLearning.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <set>

namespace nameLearningTest {
namespace {

// The process number that NameLearning takes for its own; only log lines that carry it may teach a
// name.
constexpr std::int32_t ownPid = 123;

// A resolver that logs each lookup of the collector with the name's hash under the current
// salt, on a clock that only the lookups and the pauses move.
struct Resolver {
    // Starts at a fixed moment, so time stamps and ages are the same in every run.
    Date clock = Clock::fromSecondsSince1970(1797498000);  // 2026-12-17 09:00:00 UTC
    std::string salt = "s1";
    std::set<std::string> silent;  // names whose lookups never reach the log
    std::vector<std::string> looked;
    std::vector<NameDictionary> saved;
    // Has to be set before the first lookup, which uses it without a check; Scene does so.
    NameLearning* learning = nullptr;

    // Writes the time as the log does, with milliseconds. It is in UTC, which must agree with the
    // zone named in environment(), or the lines would fall outside the lookups they belong to.
    static std::string stamp(Date date) {
        auto since = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
        std::time_t seconds = static_cast<std::time_t>(since / 1000);
        std::tm parts{};
        ::gmtime_r(&seconds, &parts);
        char text[96];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<long long>(since % 1000));
        return text;
    }
    // The hash is simply the salt, a dash and the name, such as s1-host0.example, so a test can
    // predict it and a new salt changes every hash at once.
    std::string line(std::int32_t pid, const std::string& name) const {
        return stamp(clock) + " Df mDNSResponder[1:2] [R1] DNSServiceGetAddrInfo START -- hostname: <mask.hash: 'x'>, client pid: " +
               std::to_string(pid) + " (tavvan), name hash: <dn:" + salt + "-" + name + ">, flags: 0x0";
    }

    // The functions keep a pointer to this Resolver, so it must stay where it is for as long as
    // the NameLearning that holds them is used.
    NameLearning::Environment environment() {
        return {
            [this](const std::string& name) {
                looked.push_back(name);
                // The clock moves 10 ms before the line and 10 ms after it, which places the line
                // inside the lookup's time span.
                clock += std::chrono::milliseconds(10);
                if (!silent.contains(name)) {
                    learning->line(line(ownPid, name));
                    // Another process asking at the same moment teaches nothing.
                    learning->line(line(ownPid * 10 + 4, "other.example"));
                }
                clock += std::chrono::milliseconds(10);
                return std::vector<std::string>{"192.0.2.1"};
            },
            [this](double seconds) { clock += std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); },
            [this] { return clock; },
            [this](const NameDictionary& d) { saved.push_back(d); },
            ownPid,
            "UTC",
            "6.1.0-build",
        };
    }
};

// The list holds two names more than asked for, the canaries. They come last in the text, which
// lets a test see that they are still looked up first.
std::string listText(int names) {
    std::string text = "# public names\n";
    for (int i = 0; i < names; ++i) text += "host" + std::to_string(i) + ".example\n";
    return text + "# canaries\ncanary-a.example\ncanary-b.example\n";
}

// Ties the parts together. The members are built in the order written, and learning needs the
// other two, so it stays last. A Scene must not be copied or moved, because the resolver's
// functions and its pointer refer to the members of this very object.
struct Scene {
    Resolver resolver;
    NameMatcher matcher{NameDictionary{}};
    NameLearning learning{matcher, resolver.environment()};
    Scene() { resolver.learning = &learning; }
};

// At least half of the listed names must be learned. With 50 silent names 50 of 100 remain, which
// is still ok; with 51 only 49 remain, and the detail says so.
TEST(NameLearning, LearnsTheListAndSaysHowManyNamesItGot) {
    struct Case {
        int silent;
        NameLearning::Outcome outcome;
    };
    // 98 names and 2 canaries: 100 listed.
    const Case cases[] = {
        {0, {NetTrailHealth::State::ok, std::nullopt}},
        {50, {NetTrailHealth::State::ok, std::nullopt}},  // 50 of 100: half is enough
        {51, {NetTrailHealth::State::degraded, "dictionary: 49 of 100 names"}},
    };
    for (const Case& c : cases) {
        Scene s;
        // The silent names are taken from host0 upwards, at most to host50, so host97 and the
        // canaries can be checked in each case.
        for (int i = 0; i < c.silent; ++i) s.resolver.silent.insert("host" + std::to_string(i) + ".example");
        auto outcome = s.learning.loadNames(listText(98));
        EXPECT_EQ(outcome, c.outcome) << c.silent << ": " << outcome.detail.value_or("no detail");
        // The dictionary is saved once in each case, the degraded one included: what was learned
        // is still used.
        ASSERT_EQ(s.resolver.saved.size(), 1u);
        const NameDictionary& learned = s.resolver.saved[0];
        EXPECT_EQ(learned.names.size(), static_cast<std::size_t>(100 - c.silent));
        EXPECT_EQ(learned.names.at("s1-host97.example"), "host97.example");
        EXPECT_EQ(learned.canaries.at("canary-a.example"), "s1-canary-a.example");
        EXPECT_EQ(learned.macBuild, "6.1.0-build");
        EXPECT_EQ(s.matcher.dictionary(), learned);
        // The canaries first (the probe), then the whole list in order.
        EXPECT_EQ(s.resolver.looked[0], "canary-a.example");
        // Place 2 follows the two canaries of the probe, so the full list starts here from its
        // first name.
        EXPECT_EQ(s.resolver.looked[2], "host0.example");
    }
}

// A stored dictionary is reused only if it is young, comes from the same build and its canaries
// still give the same hashes. Each case after the first changes one of these and must lead to new
// learning.
TEST(NameLearning, AYoungDictionaryIsKeptUnlessTheSaltOrTheBuildChanged) {
    struct Case {
        const char* what;
        double ageDays;
        std::string salt;
        std::string build;
        bool relearned;
    };
    const Case cases[] = {
        {"kept", 1, "s1", "6.1.0-build", false},
        {"eight days old", 8, "s1", "6.1.0-build", true},
        {"salt changed", 1, "s2", "6.1.0-build", true},
        {"another build", 1, "s1", "6.2.0-build", true},
    };
    for (const Case& c : cases) {
        // A first scene learns under salt s1 to get a realistic dictionary, whose age and build
        // are then changed to fit the case.
        Scene first;
        first.learning.loadNames(listText(4));
        NameDictionary stored = first.resolver.saved.at(0);
        stored.macBuild = c.build;
        stored.learned = first.resolver.clock - std::chrono::hours(static_cast<int>(c.ageDays * 24));

        Scene s;
        // The second clock starts where the first one stopped, so the age set above is still right
        // when it is judged.
        s.resolver.clock = first.resolver.clock;
        s.resolver.salt = c.salt;
        s.matcher.replace(stored);
        EXPECT_EQ(s.learning.loadNames(listText(4)).names, NetTrailHealth::State::ok) << c.what;
        EXPECT_EQ(s.resolver.saved.size(), c.relearned ? 1u : 0u) << c.what;
        // Keeping costs only the probe, 2 lookups. Learning again adds the whole list, 4 hosts and
        // 2 canaries, which makes 8.
        EXPECT_EQ(s.resolver.looked.size(), c.relearned ? 8u : 2u) << c.what;
        if (!c.relearned) {
            EXPECT_EQ(s.matcher.dictionary(), stored);
        }
    }
}

// Three ways to end up without names. No list means no lookups at all; canaries that never appear
// in the log stop the work with a message of their own; and a line that came too early must not be
// used later.
TEST(NameLearning, WithoutTheListOrTheCollectorsOwnLinesNamesAreDegraded) {
    Scene missing;
    EXPECT_EQ(missing.learning.loadNames(std::nullopt),
              (NameLearning::Outcome{NetTrailHealth::State::degraded, "public name list missing"}));
    EXPECT_TRUE(missing.resolver.looked.empty());

    Scene quiet;
    quiet.resolver.silent = {"canary-a.example", "canary-b.example"};
    EXPECT_EQ(quiet.learning.loadNames(listText(4)),
              (NameLearning::Outcome{NetTrailHealth::State::degraded, "no canary line in the resolver log"}));

    // Lines offered while not learning are not kept for the next learning.
    Scene early;
    early.learning.offer(early.resolver.line(ownPid, "host0.example"));
    // With host0 silent, the line offered before is the only one that shows its hash. The clock
    // has not moved in between, so its time alone need not rule it out.
    early.resolver.silent = {"host0.example"};
    EXPECT_TRUE(early.learning.learn({"host0.example"}, {}).names.empty());
}

// Each event sets the state of the names and adds its line to the details, but only if the line is
// not there yet. A start of the log removes the lines about the log and leaves those of others,
// such as the missing owner table.
TEST(NameLearning, HealthLinesOfTheLogSourceAreAddedOnceAndGoWhenItStarts) {
    NetTrailHealth health;
    health.detail = {"owner table missing"};
    NameLearning::logStreamFailed(health);
    NameLearning::logStreamFailed(health);
    EXPECT_EQ(health.names, NetTrailHealth::State::unavailable);
    EXPECT_EQ(health.detail, (std::vector<std::string>{"owner table missing", "log stream could not start"}));
    NameLearning::logStreamStarted(health);
    // From unavailable the state goes back to starting, whereas the degraded state further down
    // outlives a restart.
    EXPECT_EQ(health.names, NetTrailHealth::State::starting);
    EXPECT_EQ(health.detail, std::vector<std::string>{"owner table missing"});
    NameLearning::logStreamEnded(health);
    NameLearning::logStreamEnded(health);
    EXPECT_EQ(health.names, NetTrailHealth::State::degraded);
    EXPECT_EQ(health.detail, (std::vector<std::string>{"owner table missing", "log stream ended"}));
    NameLearning::logStreamStarted(health);
    EXPECT_EQ(health.names, NetTrailHealth::State::degraded);  // until the name statistics set it
    EXPECT_EQ(health.detail, std::vector<std::string>{"owner table missing"});

    NetTrailHealth withoutLog;
    NameLearning::resolverLogAbsent(withoutLog);
    // Applying an outcome follows the same rule: the repeated line is added once, and the line
    // about the absent log stays in front of it.
    NameLearning::apply({NetTrailHealth::State::degraded, "public name list missing"}, withoutLog);
    NameLearning::apply({NetTrailHealth::State::degraded, "public name list missing"}, withoutLog);
    EXPECT_EQ(withoutLog.detail, (std::vector<std::string>{"no resolver log on this system", "public name list missing"}));
}

}  // namespace
}  // namespace nameLearningTest
