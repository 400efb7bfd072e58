/*
 * Checks the advisor's texts and figures on awkward input: rounding ties, a foreign number locale,
 * NaN and infinity, and core or memory totals of zero. The small text and impact helpers are
 * called directly, while the rest goes through Advisor::assess with metrics filled in by hand. The
 * locale test changes state of the whole process and must put it back before its checks. The test
 * of non-finite figures alters one record step by step, so each assessment there builds on the
 * values set before it.
 */
#include "VantorCore/Advisor/Advisor.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

namespace advisorTextTest {
namespace {

constexpr std::uint64_t GiB = 1ULL << 30;

// A grouping, comma-decimal locale for the C++ library, so formatting that leans on the
// global locale would show.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The single byte of value 3 asks for groups of three digits, so 1234.6 would come out as
    // 1.234,6 if a stream followed this locale.
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(AdvisorText, PercentMemoryAndAppTexts) {
    struct Percent {
        double fraction;
        const char* text;
    };
    // 0.125 is exact in binary, so 12.5 is a true tie and goes away from zero to 13, just as -12.5
    // goes to -13. -0.001 rounds to zero and must not keep its minus sign.
    for (const Percent& p : {Percent{0.853, "85%"}, Percent{0.125, "13%"}, Percent{0, "0%"}, Percent{1, "100%"},
                             Percent{-0.001, "0%"}, Percent{-0.125, "-13%"}}) {
        EXPECT_EQ(Advisor::percentText(p.fraction), p.text) << p.fraction;
    }
    // One byte short of 1 GiB is still given in MB and cut: 1023.999 becomes 1023, not 1024.
    EXPECT_EQ(Advisor::memoryText(1'073'741'823), "1023 MB");
    EXPECT_EQ(Advisor::memoryText(1'073'741'824), "1.0 GB");
    EXPECT_EQ(Advisor::memoryText(0), "0 MB");
    // (2^64 - 1) / 2^30 rounds to 2^34, which is 17179869184.
    EXPECT_EQ(Advisor::memoryText(std::numeric_limits<std::uint64_t>::max()), "17179869184.0 GB");
    AppGroup a;
    a.name = "Editor";
    a.cpuPercent = 12.25;
    a.memoryBytes = 3 * GiB + GiB / 4;
    // 12.25 and 3.25 are exact ties at one decimal and go to the even digit, 12.2 and 3.2, whereas
    // percentText rounds ties away from zero.
    EXPECT_EQ(Advisor::appText(a), "Editor (12.2% CPU, 3.2 GB)");
}

TEST(AdvisorText, NumbersDoNotFollowTheProcessLocale) {
    // The locale owns the facet and deletes it with its last user, so the new needs no delete
    // here.
    std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const char* cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string it returned earlier, so the name is copied
    // first.
    std::string savedC = cBefore ? cBefore : "C";
    std::setlocale(LC_NUMERIC, "C.UTF-8");

    SystemMetrics m;
    m.cpu.logicalCores = 4;
    m.cpu.usage = 0.99;
    m.cpu.loadAverage1m = 1234.56;
    m.memory.totalBytes = 16 * GiB;
    m.volumes = {{"/", "root", 0, static_cast<std::int64_t>(29.99 * static_cast<double>(GiB))}};
    Assessment a = Advisor::assess(m, {}, {}, {}, VantorConfig{}, 2, 1);

    // Both locales go back before the first ASSERT, which could leave the test early and carry the
    // comma locale into the tests that follow.
    std::locale::global(before);
    std::setlocale(LC_NUMERIC, savedC.c_str());

    ASSERT_EQ(a.reasons.size(), 2u);
    EXPECT_EQ(a.reasons[0], "CPU saturated: 99% used, load 1234.6 on 4 cores");
    EXPECT_EQ(a.reasons[1], "boot disk 30.0 GB free");
}

TEST(AdvisorText, FiguresThatAreNotFiniteNeverStopTheAssessment) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    SystemMetrics m;
    m.cpu.logicalCores = 8;
    m.cpu.performanceCores = 8;
    m.cpu.usage = 0.97;
    m.cpu.loadAverage1m = inf;
    m.cpu.freeCores = nan;
    m.memory.totalBytes = 16 * GiB;
    m.memory.availableBytes = 8 * GiB;
    m.memory.swapOutsPerSecond = inf;
    m.volumes = {{"/", "root", 0, static_cast<std::int64_t>(100 * GiB)}};
    std::vector<AppGroup> apps(1);
    apps[0].name = "Odd";
    apps[0].cpuPercent = nan;
    apps[0].memoryBytes = 2 * GiB;
    Assessment a = Advisor::assess(m, apps, {}, {}, VantorConfig{}, 2, 1);
    // An infinite load still compares as greater than a limit, so its rule fires; just the printed
    // number turns into "?".
    EXPECT_EQ(a.level, LoadLevel::critical);
    EXPECT_EQ(a.reasons, (std::vector<std::string>{"CPU saturated: 97% used, load ? on 8 cores",
                                                   "swapping heavily (? pages/s)"}));
    // The unknown free cores count as 0. At the critical level that leaves no job, while the same
    // budget at level ok further down still gives 1; build threads stay at 1 in both.
    EXPECT_EQ(a.recommendedParallelJobs, 0);
    EXPECT_EQ(a.recommendedBuildThreads, 1);
    ASSERT_EQ(a.quitCandidates.size(), 1u);
    EXPECT_EQ(Advisor::appText(a.quitCandidates[0]), "Odd (?% CPU, 2.0 GB)");

    // Not a number anywhere: no rule of that figure fires, and the budgets count as 0.
    m.cpu.usage = nan;
    m.cpu.loadAverage1m = nan;
    m.memory.swapOutsPerSecond = nan;
    Assessment quiet = Advisor::assess(m, {}, {}, {}, VantorConfig{}, 2, 1);
    // Ordered comparisons with NaN are false, so no limit counts as exceeded.
    EXPECT_EQ(quiet.level, LoadLevel::ok);
    EXPECT_TRUE(quiet.reasons.empty());
    EXPECT_EQ(quiet.recommendedParallelJobs, 1);
    EXPECT_EQ(quiet.recommendedBuildThreads, 1);
    EXPECT_EQ(Advisor::percentText(nan), "?%");

    // Infinite free cores: the other limits hold.
    m.cpu.freeCores = inf;
    Assessment wide = Advisor::assess(m, {}, {}, {}, VantorConfig{}, 4, 2);
    EXPECT_EQ(wide.recommendedParallelJobs, 3);  // 8 GiB ÷ 2.5 GiB
    EXPECT_EQ(wide.recommendedBuildThreads, 4);  // 8 cores ÷ 2 running jobs

    // A huge finite load is written in full, not squeezed through an integer.
    m.cpu.usage = 0.5;
    m.cpu.loadAverage1m = 1e20;
    Assessment huge = Advisor::assess(m, {}, {}, {}, VantorConfig{}, 2, 1);
    ASSERT_EQ(huge.reasonsEn->size(), 1u);
    // 1e20 is beyond a 64-bit integer, where the conversion would be undefined, yet exact as a
    // double, hence the clean row of zeros.
    EXPECT_EQ(huge.reasonsEn->front(), "100000000000000000000 processes waiting for 8 cores");
}

TEST(Advisor, ImpactIsTheShareOfCoresPlusTheShareOfMemory) {
    SystemMetrics m;
    m.cpu.logicalCores = 8;
    m.memory.totalBytes = 16 * GiB;
    // 200% CPU is 2 of 8 cores, 0.25, and 4 of 16 GiB adds another 0.25.
    EXPECT_DOUBLE_EQ(Advisor::impact(200, 4 * GiB, m), 0.5);
    m.cpu.logicalCores = 0;
    // Zero cores count as one: 2 + 0.25.
    EXPECT_DOUBLE_EQ(Advisor::impact(200, 4 * GiB, m), 2.25);
    m.cpu.logicalCores = -2;
    m.memory.totalBytes = 0;
    // Negative cores count as one too, and a zero total as one byte: 0.5 + 1/1.
    EXPECT_DOUBLE_EQ(Advisor::impact(50, 1, m), 1.5);
}

TEST(Advisor, EqualInputsGiveEqualRecords) {
    SystemMetrics m;
    m.cpu.logicalCores = 4;
    m.cpu.usage = 0.9;
    m.thermalState = "fair";
    m.memory.totalBytes = 8 * GiB;
    // Two separate calls must agree, so nothing in the record may depend on the clock or on an
    // earlier call.
    EXPECT_EQ(Advisor::assess(m, {}, {}, {"a"}, VantorConfig{}, 2, 1),
              Advisor::assess(m, {}, {}, {"a"}, VantorConfig{}, 2, 1));
}

}  // namespace advisorTextTest
