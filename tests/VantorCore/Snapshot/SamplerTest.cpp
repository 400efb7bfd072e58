#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <set>

namespace {

AppGroup group(const std::string& path, double cpu, std::uint64_t memory, std::optional<double> disk = std::nullopt) {
    return AppGroup(path, path, std::nullopt, 0, 1, cpu, memory, ProcessCategory::userApp, std::nullopt, std::nullopt,
                    disk);
}

TEST(Sampler, AOneShotMeasurementOfThisMachineHasTheSnapshotsShapeAndCaps) {
    VantorSnapshot s = Sampler::measure(0, VantorConfig::defaults());
    EXPECT_LE(s.processes.size(), 40u);
    EXPECT_LE(s.aiTasks.size(), 40u);
    EXPECT_LE(s.apps.size(), 60u);
    ASSERT_TRUE(s.longCPU);
    EXPECT_TRUE(s.longCPU->empty());  // the watch has seen one interval only
    EXPECT_FALSE(s.extras);
    EXPECT_TRUE(s.sensors && s.health && s.zombies);
    EXPECT_FALSE(s.processes.empty());
    EXPECT_TRUE(s.assessment.admissionSlots);  // smoothed from the second sample on

    auto text = Json::toJson(s, Json::Form::store);
    ASSERT_TRUE(text);
    const nlohmann::json document = nlohmann::json::parse(*text);
    std::set<std::string> keys;
    for (auto it = document.begin(); it != document.end(); ++it) keys.insert(it.key());
    EXPECT_EQ(keys, (std::set<std::string>{"aiTasks", "apps", "assessment", "health", "longCPU", "metrics", "processes",
                                           "sensors", "zombies"}));
    EXPECT_TRUE(Json::fromJson<VantorSnapshot>(*text, Json::Form::store));
}

TEST(Sampler, ShownAppsKeepTheFirstTwentyAndTheLeadersOfEachFigure) {
    std::vector<AppGroup> groups;
    for (int i = 0; i < 25; ++i) groups.push_back(group("/opt/app" + std::to_string(i), 25 - i, 1000));
    groups[22].diskPerSec = 5e6;                          // the 23rd leads the disk figure
    groups[24] = group("/opt/idle", 0, 0);               // nothing above 0: not shown
    auto shown = Sampler::shownApps(groups);
    std::vector<std::string> paths;
    for (const auto& g : shown) paths.push_back(g.bundlePath);
    ASSERT_EQ(shown.size(), 24u);  // the first 20, plus 20-23 by CPU or disk, not the idle one
    EXPECT_EQ(paths[20], "/opt/app20");
    EXPECT_EQ(paths[22], "/opt/app22");
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/opt/idle"), 0);
}

}  // namespace
