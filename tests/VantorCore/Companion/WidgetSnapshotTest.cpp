/*
 * Checks how a full monitor snapshot is condensed into the small record a widget reads, and how
 * that record survives being written to and read from a JSON file. The tests start from one sample
 * reading, add the part under test, convert it, and then compare either the converted fields, the
 * exact bytes on disk or the record loaded back. Saving comes before loading throughout, since the
 * two share nothing but the file. Tests that touch the disk work inside a temporary folder of
 * their own.
 */
#include "VantorCore/Companion/WidgetSnapshot.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace widgetSnapshotTest {
namespace {

// The baseline has no volumes, apps, health or sensor report, so a test adds just what it needs.
// The timestamp carries a fraction of 0.75 s on purpose: the file test relies on it to show that
// fractions are dropped. The other figures differ from one another, so a mix-up between two fields
// would show.
VantorSnapshot sample() {
    VantorSnapshot s;
    s.metrics.timestamp = Clock::fromSecondsSince1970(1800000000.75);
    s.metrics.cpu.usage = 0.25;
    s.metrics.memory.usedBytes = 6;
    s.metrics.memory.totalBytes = 16;
    s.metrics.memory.pressure = "warning";
    s.metrics.memory.swapUsedBytes = 2;
    s.assessment.level = LoadLevel::busy;
    s.assessment.recommendedParallelJobs = 3;
    return s;
}

// The sizes are fixed at 100 in total and 40 free; the file test expects these two numbers in its
// JSON.
SystemMetrics::Volume volume(std::string path, std::string name) { return {std::move(path), std::move(name), 100, 40}; }

NetworkConnection connection(std::string name, bool primary) {
    NetworkConnection c;
    // This copy has to come before the move on the next line, which may leave the parameter empty.
    c.bsdName = name;
    c.name = std::move(name);
    c.primary = primary;
    return c;
}

// The 5 and 7 come back as the two figures of the converted app, and the path is "/opt/" plus the
// name, so the app "agent" must yield "/opt/agent".
AppGroup app(std::string name, ProcessCategory category) {
    return AppGroup(name, "/opt/" + name, std::nullopt, 1, 1, 5, 7, category, std::nullopt, std::nullopt,
                    std::nullopt);
}

std::vector<std::string> names(const std::vector<WidgetSnapshot::Disk>& disks) {
    std::vector<std::string> out;
    for (const auto& d : disks) out.push_back(d.name);
    return out;
}

// Volumes at "/" move to the front and the rest follow, both groups in their input order: A, Root,
// B, Again becomes Root, Again, A, B. Without a "/" volume the first one takes the boot role, so
// Data counts as internal and C as external.
TEST(WidgetSnapshot, DisksPutTheBootVolumeFirstKeepingOrder) {
    struct Case {
        const char* what;
        std::vector<SystemMetrics::Volume> volumes;
        std::vector<std::string> order;
        std::vector<bool> external;
    };
    const std::vector<Case> cases{
        {"no volumes", {}, {}, {}},
        {"external, boot, external, boot path again",
         {volume("/media/a", "A"), volume("/", "Root"), volume("/media/b", "B"), volume("/", "Again")},
         {"Root", "Again", "A", "B"},
         {false, false, true, true}},
        {"no root: the first is the boot volume",
         {volume("/data", "Data"), volume("/media/c", "C")},
         {"Data", "C"},
         {false, true}},
    };
    for (const auto& c : cases) {
        // A fresh sample for each case keeps the volumes of one row out of the next.
        auto s = sample();
        s.metrics.volumes = c.volumes;
        WidgetSnapshot w(s);
        EXPECT_EQ(names(w.disks), c.order) << c.what;
        std::vector<bool> external;
        for (const auto& d : w.disks) external.push_back(d.external);
        EXPECT_EQ(external, c.external) << c.what;
    }
}

TEST(WidgetSnapshot, NetworkAndApps) {
    struct Case {
        std::optional<std::vector<NetworkConnection>> connections;
        std::optional<std::string> chosen;
    };
    // The first primary connection is chosen, so c wins over the earlier a and b and over d, which
    // is primary too. With no primary the first entry is taken, and an absent or empty list gives
    // no network.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {std::vector<NetworkConnection>{}, std::nullopt},
        {std::vector<NetworkConnection>{connection("a", false), connection("b", false)}, "a"},
        {std::vector<NetworkConnection>{connection("a", false), connection("b", false), connection("c", true),
                                        connection("d", true)},
         "c"},
    };
    for (const auto& c : cases) {
        auto s = sample();
        // The sample has no sensor report, so one must be created before its connections can be
        // set. The first row therefore tests a report without a list, unlike the check below that
        // has no report at all.
        s.sensors.emplace();
        s.sensors->connections = c.connections;
        WidgetSnapshot w(s);
        EXPECT_EQ(w.network ? std::optional(w.network->name) : std::nullopt, c.chosen);
    }

    auto s = sample();
    EXPECT_FALSE(WidgetSnapshot(s).network) << "no sensor report";
    s.apps = {app("agent", ProcessCategory::aiAgent), app("infra", ProcessCategory::aiInfra)};
    auto two = WidgetSnapshot(s).apps;
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (WidgetSnapshot::App{"agent", "/opt/agent", 5, 7, true}));
    EXPECT_FALSE(two[1].ai);
    // Eight more apps make ten, and the widget keeps the first four in order: agent, infra, app0,
    // app1. Index 3 is therefore app1, and as a task it does not carry the AI flag, which of these
    // categories just the agent gets.
    for (int i = 0; i < 8; ++i) s.apps.push_back(app("app" + std::to_string(i), ProcessCategory::aiTask));
    auto four = WidgetSnapshot(s).apps;
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[3].name, "app1");
    EXPECT_FALSE(four[3].ai);
}

TEST(WidgetSnapshot, FileFormRoundTripAndAbsentValues) {
    TestFolder folder;
    const auto file = folder / "widget.json";
    auto s = sample();
    s.metrics.volumes = {volume("/", "Root")};
    WidgetSnapshot(s).save(file);
    const auto bytes = Files::read(file);
    ASSERT_TRUE(bytes);
    // Comparing the whole text pins down more than the values: keys in alphabetical order, no
    // spaces, and no key at all for the absent health, network and temperature.
    EXPECT_EQ(*bytes,
              R"({"apps":[],"cpu":0.25,"date":"2027-01-15T08:00:00Z","disks":[{"external":false,"freeBytes":40,)"
              R"("name":"Root","totalBytes":100}],"jobs":3,"level":"busy","memoryTotal":16,"memoryUsed":6,)"
              R"("pressure":"warning","swapBytes":2})");

    auto back = WidgetSnapshot::load(file);
    ASSERT_TRUE(back);
    // The sample's 1800000000.75 is written as 08:00:00Z, so it loads as 1800000000 and not as the
    // value first saved.
    EXPECT_EQ(back->date, Clock::fromSecondsSince1970(1800000000)) << "whole seconds are kept";
    EXPECT_EQ(back->health, std::nullopt);
    EXPECT_EQ(back->cpuCelsius, std::nullopt);
    EXPECT_EQ(back->network, std::nullopt);
    EXPECT_EQ(back->disks, WidgetSnapshot(s).disks);

    // The second half fills the optional values and saves over the same file, so stale content
    // from the first save would show up as missing values here.
    s.health.emplace();
    s.health->score = 87;
    s.sensors.emplace();
    s.sensors->cpuCelsius = 61.5;
    s.sensors->connections = std::vector<NetworkConnection>{connection("eth0", true)};
    WidgetSnapshot(s).save(file);
    back = WidgetSnapshot::load(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->health, 87);
    EXPECT_EQ(back->cpuCelsius, 61.5);
    EXPECT_EQ(back->network, connection("eth0", true));
}

TEST(WidgetSnapshot, ANonFiniteFigureKeepsThePreviousFile) {
    TestFolder folder;
    const auto file = folder / "widget.json";
    WidgetSnapshot(sample()).save(file);
    const auto before = Files::read(file);
    // JSON has no form for NaN, so this snapshot cannot be written. The save must leave the
    // earlier bytes alone instead of truncating or replacing them.
    auto s = sample();
    s.metrics.cpu.usage = std::numeric_limits<double>::quiet_NaN();
    WidgetSnapshot(s).save(file);
    EXPECT_EQ(Files::read(file), before);
}

TEST(WidgetSnapshot, ReadingAcceptsNullOptionalsAndRefusesMissingOrBadRequiredKeys) {
    TestFolder folder;
    const auto file = folder / "widget.json";
    // Holds the required keys except "jobs", and no braces, so that each row can finish the object
    // in its own way. Closing it at once gives the missing-key case; adding a valid "jobs" with
    // nulls and an unknown key gives the readable one.
    const std::string base = R"("apps":[],"cpu":0.5,"date":"2026-12-15T06:09:29Z","disks":[],"level":"ok",)"
                             R"("memoryTotal":1,"memoryUsed":1,"pressure":"normal","swapBytes":0)";
    struct Case {
        std::string json;
        bool readable;
    };
    const std::vector<Case> cases{
        {"{" + base + R"(,"jobs":2,"health":null,"network":null,"cpuCelsius":null,"extra":[1]})", true},
        {"{" + base + "}", false},
        {"{" + base + R"(,"jobs":2,"level":"calm"})", false},
        {"{" + base + R"(,"jobs":"2"})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        // Stops the test if the write fails, because loading would otherwise judge the previous
        // row's file.
        ASSERT_TRUE(Files::writeAtomically(file, c.json));
        EXPECT_EQ(WidgetSnapshot::load(file).has_value(), c.readable) << c.json;
    }
    std::filesystem::remove(file);
    EXPECT_FALSE(WidgetSnapshot::load(file));
}

TEST(WidgetSnapshot, LivesInTheApplicationGroupContainer) {
    TestFolder folder;
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    const auto url = WidgetSnapshot::url();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->filename(), "widget.json");
    // Three steps up from the file reach the data folder set above, so the file lies exactly two
    // folders below it.
    EXPECT_EQ(url->parent_path().parent_path().parent_path(), folder.path());
    // Saving and loading without a path must agree on the location just checked; the job count of
    // 3 from the sample proves that the same record came back.
    WidgetSnapshot(sample()).save();
    auto back = WidgetSnapshot::load();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->jobs, 3);
    EXPECT_EQ(WidgetSnapshot::appGroup, "KW7Q3ZN2XB.com.plorva.TavrinVantor");
}

}  // namespace
}  // namespace widgetSnapshotTest
