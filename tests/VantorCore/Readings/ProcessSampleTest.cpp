/*
 * Pins the stored JSON form of process samples and app groups, the disk rate sum, and the rule for
 * which processes an agent may stop. Most tests start from minimal(), which leaves the optional
 * fields unset, and change only the fields they are about. The JSON tests write a value, read it
 * back and compare the whole with ==, so a field lost on either side fails them.
 */
#include "VantorCore/Readings/ProcessSample.hpp"

#include <gtest/gtest.h>

namespace processSampleTest {

namespace {

ProcessSample minimal() {
    ProcessSample s;
    s.pid = 42;
    s.ppid = 1;
    s.name = "node";
    s.path = "/usr/bin/node";
    s.arguments = "node server.js";
    s.cpuPercent = 12.5;
    s.memoryBytes = 1024;
    s.category = ProcessCategory::aiTask;
    return s;
}

}  // namespace

TEST(ProcessSampleJson, AbsentOptionalsAreLeftOutAndComeBackAbsent) {
    ProcessSample s = minimal();
    auto json = Json::toJson(s, Json::Form::store);
    ASSERT_TRUE(json);
    // Compared as exact text, so key order, the escaped slashes and the spelling ai_task are all
    // fixed. orphaned is written even when false, while unset optionals leave no key behind.
    EXPECT_EQ(*json, "{\"arguments\":\"node server.js\",\"category\":\"ai_task\",\"cpuPercent\":12.5,\"memoryBytes\":1024,"
                     "\"name\":\"node\",\"orphaned\":false,\"path\":\"\\/usr\\/bin\\/node\",\"pid\":42,\"ppid\":1}");
    EXPECT_EQ(Json::fromJson<ProcessSample>(*json, Json::Form::store), s);

    s.appName = "Code";
    s.readyThreads = 3;
    s.diskWritePerSec = 10.5;
    s.agentPid = 7;
    auto full = Json::toJson(s, Json::Form::store);
    ASSERT_TRUE(full);
    EXPECT_EQ(Json::fromJson<ProcessSample>(*full, Json::Form::store), s);
}

TEST(ProcessSampleJson, MissingOrphanedAndUnknownCategoriesFail) {
    // Lacks category, orphaned and the braces, which each case below adds.
    const std::string base = "\"arguments\":\"\",\"cpuPercent\":0,\"memoryBytes\":0,\"name\":\"x\",\"path\":\"\",\"pid\":1,\"ppid\":0";
    // Shows that the shared fields parse, so each failure below comes from the one thing that case
    // changes.
    EXPECT_TRUE(Json::fromJson<ProcessSample>("{" + base + ",\"category\":\"system\",\"orphaned\":true}", Json::Form::store));
    EXPECT_FALSE(Json::fromJson<ProcessSample>("{" + base + ",\"category\":\"system\"}", Json::Form::store));
    for (const char* bad : {"ai-task", "AI_TASK", "aiTask", ""}) {
        EXPECT_FALSE(Json::fromJson<ProcessSample>("{" + base + ",\"category\":\"" + bad + "\",\"orphaned\":false}", Json::Form::store))
            << bad;
    }
}

TEST(ProcessSample, DiskIoCountsAbsentRatesAsZero) {
    ProcessSample s = minimal();
    EXPECT_EQ(s.diskIO(), 0);
    s.diskWritePerSec = 250;
    EXPECT_EQ(s.diskIO(), 250);
    s.diskReadPerSec = 50;
    EXPECT_EQ(s.diskIO(), 300);
}

TEST(ProcessSample, WhatAnAgentMayStop) {
    struct Case {
        ProcessCategory category;
        bool orphaned;
        std::optional<std::int32_t> owner;
        std::optional<std::int32_t> asking;
        bool killable;
    };
    // Only an aiTask can be stopped, and then only if it is orphaned or its owner is the one
    // asking. Orphaned with owner 500, it yields even to 501; not orphaned, it yields to 500
    // alone, and a missing owner or asker counts as no match.
    const Case cases[] = {
        {ProcessCategory::userApp, false, 500, 500, false},
        {ProcessCategory::userApp, true, std::nullopt, std::nullopt, false},
        {ProcessCategory::aiAgent, true, 500, 500, false},
        {ProcessCategory::aiTask, true, std::nullopt, std::nullopt, true},
        {ProcessCategory::aiTask, true, 500, 501, true},
        {ProcessCategory::aiTask, false, 500, 500, true},
        {ProcessCategory::aiTask, false, 500, 501, false},
        {ProcessCategory::aiTask, false, 500, std::nullopt, false},
        {ProcessCategory::aiTask, false, std::nullopt, 500, false},
    };
    for (const Case& c : cases) {
        ProcessSample s = minimal();
        s.category = c.category;
        s.orphaned = c.orphaned;
        s.agentPid = c.owner;
        EXPECT_EQ(s.killable(c.asking), c.killable)
            << rawValue(c.category) << " orphaned " << c.orphaned << " owner " << c.owner.value_or(-1) << " asking " << c.asking.value_or(-1);
    }
}

TEST(AppGroupJson, RoundTripAndIdentity) {
    AppGroup g("Code", "/opt/Code.app", std::nullopt, 10, 3, 45.5, 4096, ProcessCategory::userApp, 8192, std::nullopt, 1.5);
    EXPECT_EQ(g.id(), "/opt/Code.app");
    auto json = Json::toJson(g, Json::Form::store);
    ASSERT_TRUE(json);
    // Both values passed as nullopt must leave no key, not a null.
    EXPECT_EQ(json->find("bundleID"), std::string::npos);
    EXPECT_EQ(json->find("privateBytes"), std::string::npos);
    EXPECT_EQ(Json::fromJson<AppGroup>(*json, Json::Form::store), g);
}

}  // namespace processSampleTest
