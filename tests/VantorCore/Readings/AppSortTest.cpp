#include "VantorCore/Readings/AppSort.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace appSortTest
