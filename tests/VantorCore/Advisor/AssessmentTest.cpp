/*
 * Holds the assessment record to its stored JSON form, and checks how free job slots and the jobs
 * running on this machine are counted. minimal() leaves the optional fields unset and most lists
 * empty, and full() builds on it by filling them in. The JSON tests write one of these records,
 * then read back either the same text or a copy with one key removed or altered.
 */
#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Advisor/JobSlots.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>

namespace assessmentTest {

namespace {

Assessment minimal() {
    Assessment a;
    a.level = LoadLevel::busy;
    a.reasons = {"CPU 70% used"};
    a.reasonsRu = {"процессор 70%"};
    a.recommendedParallelJobs = 1;
    a.recommendedBuildThreads = 4;
    return a;
}

Assessment full() {
    Assessment a = minimal();
    a.reasonsHe = std::vector<std::string>{"מעבד 70%"};
    a.reasonsEn = std::vector<std::string>{"CPU 70%"};
    a.advice = {"Mac is busy: run at most 1 heavy job(s) at a time; prefer sequential builds/tests."};
    AppGroup app;
    app.name = "Editor";
    app.bundlePath = "/opt/Editor";
    app.cpuPercent = 40;
    app.memoryBytes = 2ULL << 30;
    a.quitCandidates = {app};
    ProcessSample task;
    task.pid = 7;
    task.name = "cc1plus";
    task.cpuPercent = 99.5;
    task.category = ProcessCategory::aiTask;
    a.heavyAITasks = {task};
    a.hungProcesses = {"launcher_sim"};
    a.admissionSlots = 1;
    a.freeCores = 2.5;
    a.freeMemoryBytes = 3221225472.0;
    return a;
}

}  // namespace

TEST(AssessmentJson, AbsentOptionalsAreLeftOutAndReadBackAbsent) {
    auto json = Json::toJson(minimal(), Json::Form::store);
    // The result is checked before it is dereferenced, as reading an empty optional is undefined.
    ASSERT_TRUE(json);
    EXPECT_EQ(*json,
              "{\"advice\":[],\"heavyAITasks\":[],\"hungProcesses\":[],\"level\":\"busy\",\"quitCandidates\":[],"
              "\"reasons\":[\"CPU 70% used\"],\"reasonsRu\":[\"процессор 70%\"],\"recommendedBuildThreads\":4,"
              "\"recommendedParallelJobs\":1}");
    EXPECT_EQ(Json::fromJson<Assessment>(*json, Json::Form::store), minimal());
}

TEST(AssessmentJson, EveryFieldRoundTrips) {
    auto json = Json::toJson(full(), Json::Form::store);
    ASSERT_TRUE(json);
    EXPECT_EQ(Json::fromJson<Assessment>(*json, Json::Form::store), full());
}

TEST(AssessmentJson, AMissingRequiredKeyOrAnUnknownLevelIsRejected) {
    auto json = Json::toJson(full(), Json::Form::store);
    ASSERT_TRUE(json);
    for (const char* key : {"level", "reasons", "reasonsRu", "recommendedParallelJobs", "recommendedBuildThreads",
                            "advice", "quitCandidates", "heavyAITasks", "hungProcesses"}) {
        // Parsed afresh for each key, so that exactly one is missing at a time and a rejection can
        // be blamed on it.
        nlohmann::json doc = nlohmann::json::parse(*json);
        doc.erase(key);
        EXPECT_FALSE(Json::fromJson<Assessment>(doc.dump(), Json::Form::store)) << key;
    }
    for (const char* key : {"reasonsHe", "reasonsEn", "admissionSlots", "freeCores", "freeMemoryBytes"}) {
        nlohmann::json doc = nlohmann::json::parse(*json);
        doc.erase(key);
        EXPECT_TRUE(Json::fromJson<Assessment>(doc.dump(), Json::Form::store)) << key;
    }
    nlohmann::json doc = nlohmann::json::parse(*json);
    // Level names are case-sensitive, so the capital letter alone makes the record unreadable.
    doc["level"] = "Busy";
    EXPECT_FALSE(Json::fromJson<Assessment>(doc.dump(), Json::Form::store));
}

TEST(Assessment, FreeSlotsPreferTheSmoothedSlotsAndNeverGoNegative) {
    struct Case {
        std::optional<int> admission;
        int recommended;
        int running;
        int expected;
    };
    // Admission slots, when set, replace the recommendation: 4 - 1 gives 3 although only 1 is
    // recommended, and 2 - 3 is raised to 0. A set value of 0 counts as a value, not as absent.
    // Without them the recommendation is used, 3 - 1 = 2. In the last row INT_MAX - (-5) would
    // overflow an int, so the result has to stop at INT_MAX.
    for (const Case& c : {Case{2, 3, 3, 0}, Case{std::nullopt, 3, 1, 2}, Case{0, 3, 0, 0}, Case{4, 1, 1, 3},
                          Case{std::nullopt, 0, 0, 0}, Case{INT_MAX, 0, -5, INT_MAX}}) {
        Assessment a = minimal();
        a.admissionSlots = c.admission;
        a.recommendedParallelJobs = c.recommended;
        EXPECT_EQ(a.freeSlots(c.running), c.expected) << c.recommended << " " << c.running;
    }
}

TEST(JobSlots, OnlyRunningTicketsWithoutARunnerCount) {
    QueueTicket here;
    here.state = QueueTicket::State::running;
    // Copied while already running, so the runner is the one difference that keeps this ticket out
    // of the count.
    QueueTicket remote = here;
    remote.runner = "studio-mac";
    QueueTicket waiting;
    waiting.state = QueueTicket::State::waiting;
    EXPECT_EQ(jobsRunningHere({here, remote, waiting}), 1);
    // Tickets are counted as they come: the same one given twice counts twice.
    EXPECT_EQ(jobsRunningHere({here, here}), 2);
    EXPECT_EQ(jobsRunningHere({}), 0);
}

}  // namespace assessmentTest
