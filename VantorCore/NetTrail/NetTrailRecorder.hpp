#pragma once
// The collector's recording side, shared by `tavvan nettrail` and the trail driver: flow
// events through the one flow handler into the day book, the self-test's child kept apart
// from the trail, the application's commands, saving the day and the signed known owners,
// and the health record with its reports. Messages for the application go to `say`.
//
// Not safe for concurrent use: its owner runs every call on one queue.

#include "VantorCore/NetTrail/NetTrailCommand.hpp"
#include "VantorCore/NetTrail/NetTrailFlows.hpp"
#include "VantorCore/NetTrail/NetTrailHealth.hpp"
#include "VantorCore/NetTrail/NetTrailMessage.hpp"
#include "VantorCore/NetTrail/NetTrailSelfTestRun.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

class NetTrailRecorder {
public:
    using Say = std::function<void(const NetTrailMessage&)>;

    // Saves without force come at most this often.
    static constexpr double saveEvery = 60;

    struct Setup {
        std::optional<AsnTable> table;
        std::optional<std::string> key;  // none: the known owners are saved unsigned
        KnownOwners known;
        // Today's day when the book begins at once; none: the first event begins it, on
        // the stored day of its date, and a known-owners table made new starts learning then.
        std::optional<NetTrailDay> day;
        bool knownIsNew = false;
        NameDictionary names;
        NetTrailFlows::SessionFinder findSession;
        NetTrailFlows::Rules rules;
        // The attribution's counters: lookups asked, and those that found their process unreadable.
        std::function<std::pair<std::int64_t, std::int64_t>()> attributionCounters;
        std::string selfTestProgram;  // the tool the self-test's child runs
        NetTrailHealth health;
    };

    NetTrailRecorder(Setup setup, Say say);

    // One flow event: the self-test's flows (its child's, and its listeners' end in this
    // process, or any loopback flow of no known process while it runs) are kept out of
    // the trail, the child's for the check; others are booked.
    void flow(const NetTrailFlowEvent& event);
    // Carries out a command of the application, then saves with force.
    void command(const NetTrailCommand& command);

    // Writes the open day and the known owners (signed under the key), unless `force` is
    // off and the last save is less than a minute old.
    void save(bool force);
    // Updates the measured shares, writes the health file and says `health`.
    void reportHealth();
    // Degraded without an owner table or a key, else ok.
    NetTrailHealth::State normalState() const;

    // The outcome of a coverage check: of `total` public connections of the AI sessions'
    // processes, `covered` were open in the flow source. Fewer than 5 change nothing; under
    // 80 % moves an ok collector to degraded with the note "coverage N %".
    void coverage(std::size_t total, std::size_t covered);

    // Starts a self-test unless one runs; one that cannot start degrades the collector.
    void startSelfTest();
    // When the running self-test is due for its check (monotonic seconds); none while none runs.
    std::optional<double> selfTestDue() const;
    // Checks the running self-test when due; then saves and reports.
    void checkSelfTest();

    NetTrailHealth& health() { return health_; }
    NameMatcher& matcher() { return matcher_; }
    NetTrailFlows& flows() { return flows_; }
    const std::optional<std::string>& key() const { return key_; }

private:
    NetTrailBook makeBook(Date first);
    void saveNow();

    Say say_;
    std::optional<std::string> key_;
    std::optional<NetTrailDay> startDay_;
    bool knownIsNew_;
    KnownOwners known_;  // until the book begins
    NameMatcher matcher_;
    NetTrailFlows flows_;
    std::function<std::pair<std::int64_t, std::int64_t>()> attributionCounters_;
    std::string selfTestProgram_;
    std::unique_ptr<NetTrailSelfTestRun> selfTest_;
    NetTrailHealth health_;
    std::optional<double> lastSave_;  // monotonic seconds; none before the first save
    std::int32_t ownPid_;
    // Flows of a self-test kept out of the trail until they close, also when they close
    // after the test is over.
    std::unordered_set<std::int64_t> setAside_;
};
