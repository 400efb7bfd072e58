#include "VantorCore/Readings/AppSort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace appSortTest {
namespace {

constexpr std::uint64_t MiB = 1ULL << 20;

AppGroup app(std::string name, double cpu, std::uint64_t memory) {
    AppGroup group;
    group.name = std::move(name);
    group.bundlePath = "/opt/" + group.name;
    group.cpuPercent = cpu;
    group.memoryBytes = memory;
    return group;
}

std::vector<std::string> names(const std::vector<AppGroup>& apps) {
    std::vector<std::string> out;
    for (const AppGroup& a : apps) out.push_back(a.name);
    return out;
}

TEST(AppSort, RawValuesRoundTripInDeclarationOrder) {
    const std::vector<std::string> raws{"impact", "cpu", "memory", "real", "private", "disk", "name"};
    for (std::size_t i = 0; i < raws.size(); ++i) {
        const std::optional<AppSort> sort = appSortFrom(raws[i]);
        ASSERT_TRUE(sort) << raws[i];
        EXPECT_EQ(static_cast<std::size_t>(*sort), i);
        EXPECT_EQ(rawValue(*sort), raws[i]);
    }
    EXPECT_EQ(appSortFrom("Name"), std::nullopt);
    EXPECT_EQ(appSortFrom(""), std::nullopt);
}

TEST(AppSort, ImpactWeighsOnePercentOfCpuAsFiftyMillionBytes) {
    // 3 % CPU weighs 150,000,000 bytes: more than 1 % CPU with 90 MB (94,371,840 bytes).
    const std::vector<AppGroup> apps{app("light", 3, 0), app("heavy", 1, 90 * MiB)};
    EXPECT_EQ(names(sorted(AppSort::impact, apps)), (std::vector<std::string>{"light", "heavy"}));
    EXPECT_EQ(names(sorted(AppSort::memory, apps)), (std::vector<std::string>{"heavy", "light"}));
    EXPECT_EQ(names(sorted(AppSort::cpu, apps)), (std::vector<std::string>{"light", "heavy"}));
}

TEST(AppSort, OptionalFiguresLastWhenMissingAndTiesByImpact) {
    AppGroup a = app("a", 1, 10 * MiB);  // no figures
    AppGroup b = app("b", 0, 10 * MiB);
    b.realBytes = 50 * MiB;
    b.privateBytes = 5 * MiB;
    b.diskPerSec = 0;
    AppGroup c = app("c", 5, 10 * MiB);
    c.realBytes = 50 * MiB;  // same as b: the larger impact first
    c.privateBytes = 20 * MiB;
    AppGroup d = app("d", 9, 10 * MiB);  // no figures, larger impact than a
    const std::vector<AppGroup> apps{a, b, c, d};
    EXPECT_EQ(names(sorted(AppSort::real, apps)), (std::vector<std::string>{"c", "b", "d", "a"}));
    EXPECT_EQ(names(sorted(AppSort::privateMemory, apps)), (std::vector<std::string>{"c", "b", "d", "a"}));
    EXPECT_EQ(names(sorted(AppSort::disk, apps)), (std::vector<std::string>{"b", "d", "c", "a"}));
}

TEST(AppSort, NamesAscendIgnoringCaseAndByTheValueOfNumbers) {
    const std::vector<AppGroup> apps{app("zed", 0, 0), app("App 10", 0, 0), app("app 9", 0, 0), app("Browser", 0, 0)};
    EXPECT_EQ(names(sorted(AppSort::name, apps)), (std::vector<std::string>{"app 9", "App 10", "Browser", "zed"}));
}

TEST(AppSort, FiguresThatAreNotNumbersCountAsMissing) {
    // A CPU share measured over no time is not a number; sorting must still be an order.
    std::vector<AppGroup> apps;
    for (int i = 0; i < 40; ++i) {
        apps.push_back(app("a" + std::to_string(i), i % 3 == 0 ? std::nan("") : i, (40 - i) * MiB));
    }
    const std::vector<AppGroup> byCpu = sorted(AppSort::cpu, apps);
    for (std::size_t i = 1; i < byCpu.size(); ++i) EXPECT_FALSE(ordered(AppSort::cpu, byCpu[i], byCpu[i - 1])) << i;
    // Every app without a usable share comes after every app with one.
    auto firstMissing = std::find_if(byCpu.begin(), byCpu.end(), [](const AppGroup& g) { return std::isnan(g.cpuPercent); });
    EXPECT_TRUE(std::all_of(firstMissing, byCpu.end(), [](const AppGroup& g) { return std::isnan(g.cpuPercent); }));
    EXPECT_EQ(byCpu.front().name, "a38");
    EXPECT_FALSE(sortValue(AppSort::impact, apps[0]));
    EXPECT_EQ(sortValue(AppSort::name, apps[1]), std::nullopt);
}

TEST(AppSort, EqualFiguresAndEqualImpactKeepTheirOrder) {
    const std::vector<AppGroup> apps{app("first", 2, 4 * MiB), app("second", 2, 4 * MiB), app("bigger", 2, 8 * MiB)};
    EXPECT_EQ(names(sorted(AppSort::cpu, apps)), (std::vector<std::string>{"bigger", "first", "second"}));
    const std::vector<AppGroup> named{app("Zeta", 0, 0), app("alpha", 0, 0), app("Tool 10", 0, 0), app("Tool 2", 0, 0)};
    EXPECT_EQ(names(sorted(AppSort::name, named)), (std::vector<std::string>{"alpha", "Tool 2", "Tool 10", "Zeta"}));
}

TEST(AppSort, TopKeepsTheHeaviestAndTheLeadersOfEachFigureOnce) {
    // Impact order: big, mid, small, cpuHog (0.1 %), nothing.
    AppGroup big = app("big", 1, 900 * MiB);
    AppGroup mid = app("mid", 1, 500 * MiB);
    AppGroup small = app("small", 0, 100 * MiB);
    small.realBytes = 100 * MiB;
    AppGroup cpuHog = app("cpuHog", 0.1, 0);
    AppGroup quiet = app("quiet", 0, 1 * MiB);
    quiet.diskPerSec = 5e6;
    AppGroup twin = app("twin", 0, 0);
    twin.bundlePath = big.bundlePath;  // another record of the same app
    twin.diskPerSec = 9e6;
    const std::vector<AppGroup> apps{small, quiet, cpuHog, mid, big, twin};

    struct Case {
        std::size_t limit, perKey;
        std::vector<std::string> names;
    } cases[] = {
        {12, 6, {"big", "mid", "small", "cpuHog", "quiet", "twin"}},
        {2, 0, {"big", "mid"}},
        // CPU leaders big, mid, cpuHog: big is there; disk leads with twin (big's path, skipped) then quiet.
        {1, 3, {"big", "mid", "small", "cpuHog", "quiet"}},
        // Only leaders: the second real leader has no figure and is skipped; the disk
        // leader twin shares big's path.
        {0, 2, {"big", "mid", "small", "quiet"}},
        {0, 1, {"big", "small"}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(topApps(apps, c.limit, c.perKey)), c.names) << c.limit << " " << c.perKey;
    }
    EXPECT_TRUE(topApps(std::vector<AppGroup>{}, 12, 6).empty());
    EXPECT_TRUE(sorted(AppSort::cpu, std::vector<AppGroup>{}).empty());
}

}  // namespace
}  // namespace appSortTest
