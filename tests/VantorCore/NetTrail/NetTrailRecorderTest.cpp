/*
 * Drives a recorder in this process and compares its health record, the messages it says and the
 * files it writes. Each test builds its recorder through the fixture, feeds it lookups, coverage
 * figures or a flow, and then reads the results back from memory and from disk. The day file is
 * looked up by today's date, so the recorder and the check have to run on the same day.
 */
#include "VantorCore/NetTrail/NetTrailRecorder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include "InBerlin.hpp"

#include <gtest/gtest.h>

namespace netTrailRecorderTest {

namespace {

// A recorder over today's empty day in this test's data directory, without owner table or
// key; what it says is kept.
class Recorder : public InBerlin {
protected:
    // The setup knows one hash, "h1", so a lookup can only yield "api.example.com" or nothing. The
    // callback stores into the fixture, which therefore has to outlive the recorder.
    std::unique_ptr<NetTrailRecorder> make(NetTrailHealth health = {}) {
        NetTrailRecorder::Setup setup;
        const Date now = Clock::now();
        setup.known = KnownOwners::started(now);
        setup.day = NetTrailDay::opened(NetTrailFiles::dayString(now), now);
        setup.names.names["h1"] = "api.example.com";
        setup.health = std::move(health);
        return std::make_unique<NetTrailRecorder>(std::move(setup),
                                                  [this](const NetTrailMessage& m) { said_.push_back(m); });
    }

    // Reads the file afresh at each call, so it shows what was saved and not what the recorder
    // holds in memory.
    std::optional<NetTrailDay> savedDay() const {
        return NetTrailFiles::read<NetTrailDay>(NetTrailFiles::day(NetTrailFiles::dayString(Clock::now()), NetTrailFiles::days()));
    }

    std::vector<NetTrailMessage> said_;
};

TEST_F(Recorder, NamesTurnDegradedWhenFewOfTwentyLookupsMatchAHashAndTheCountersStartAgain) {
    const NetAddress address = *NetAddress::parse("8.8.8.8");
    const Date now = Clock::now();
    for (NetTrailHealth::State before : {NetTrailHealth::State::starting, NetTrailHealth::State::unavailable}) {
        NetTrailHealth health;
        health.names = before;
        auto r = make(health);
        // Process 1 asked for "h1", so its lookup matches. Process 2 asked for nothing and its
        // lookups miss: 1 + 18 makes 19, one short of a verdict.
        r->matcher().add({now, 1, "h1"});
        ASSERT_EQ(r->matcher().name(1, address, now, true), "api.example.com");
        for (int i = 0; i < 18; ++i) r->matcher().name(2, address, now, true);
        r->reportHealth();
        EXPECT_EQ(r->health().names, before) << "19 lookups change nothing";
        r->matcher().name(2, address, now, true);
        r->reportHealth();
        // The twentieth lookup brings the verdict: 1 match of 20 is 0.05.
        EXPECT_EQ(r->health().hashedShare, 0.05);
        // Unavailable is the worse state, so a poor share must not lift it to degraded.
        EXPECT_EQ(r->health().names, before == NetTrailHealth::State::unavailable ? before : NetTrailHealth::State::degraded);
        EXPECT_EQ(r->matcher().asked(), 0);
        ASSERT_FALSE(said_.empty());
        EXPECT_EQ(said_.back().health, r->health());
        std::optional<NetTrailHealth> written = NetTrailFiles::read<NetTrailHealth>(NetTrailFiles::health());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->names, r->health().names);
        EXPECT_EQ(written->hashedShare, 0.05);
    }
}

TEST_F(Recorder, CoverageBelowFourFifthsDegradesAnOkCollectorOnce) {
    using State = NetTrailHealth::State;
    // Exactly 80 % (4 of 5) is still enough. 3 of 4 and 6 of 8 are both 75 %, yet only the second
    // degrades: four flows are too few to judge, five are enough. A collector that is already
    // degraded gets no further note.
    struct Case {
        std::size_t total, covered;
        State before, after;
        std::vector<std::string> detail;
    } cases[] = {
        {5, 4, State::ok, State::ok, {}},
        {5, 3, State::ok, State::degraded, {"coverage 60 %"}},
        {4, 3, State::ok, State::ok, {}},
        {4, 0, State::ok, State::ok, {}},
        {8, 6, State::ok, State::degraded, {"coverage 75 %"}},
        {5, 3, State::degraded, State::degraded, {}},
    };
    for (const Case& c : cases) {
        NetTrailHealth health;
        health.collector = c.before;
        auto r = make(health);
        r->coverage(c.total, c.covered);
        EXPECT_EQ(r->health().collector, c.after) << c.covered << " of " << c.total;
        EXPECT_EQ(r->health().detail, c.detail) << c.covered << " of " << c.total;
    }
}

TEST_F(Recorder, SavesWithoutForceAtMostOnceAMinuteAndKeepsTheCopyEqual) {
    auto r = make();
    // The first save writes even without force, which starts the minute that holds back the one
    // made by flow().
    r->save(false);
    ASSERT_TRUE(savedDay());
    NetTrailFlowEvent opened;
    opened.kind = NetTrailFlowEvent::Kind::opened;
    opened.source = 1;
    opened.pid = 77;
    opened.address = NetAddress::parse("8.8.8.8");
    opened.at = Clock::now();
    r->flow(opened);
    EXPECT_EQ(savedDay()->other.connections, 0) << "the flow's own save came within the minute";
    r->save(true);
    EXPECT_EQ(savedDay()->other.connections, 1);
    EXPECT_EQ(Files::read(NetTrailFiles::known()), Files::read(NetTrailFiles::knownCopy()));
    EXPECT_FALSE(NetTrailFiles::read<KnownOwners>(NetTrailFiles::known())->signature) << "no key: unsigned";
}

}  // namespace

}  // namespace netTrailRecorderTest
