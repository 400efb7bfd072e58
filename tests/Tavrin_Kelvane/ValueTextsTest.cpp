#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace valueTextsTest {
namespace {

constexpr std::uint64_t MiB = 1ULL << 20;
constexpr std::uint64_t GiB = 1ULL << 30;

TEST(ValueTexts, MegabytesOrGigabytes) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 МБ"}, Case{MiB - 1, "0 МБ"}, Case{MiB, "1 МБ"}, Case{GiB - 1, "1023 МБ"},
                          Case{GiB, "1.0 ГБ"}, Case{GiB + GiB / 2, "1.5 ГБ"}, Case{1024 * GiB, "1024.0 ГБ"}}) {
        EXPECT_EQ(formatMegabytesOrGigabytes(c.bytes), c.text) << c.bytes;
    }
}

TEST(ValueTexts, MemorySummaryIsUsedOfTotalAndAvailable) {
    SystemMetrics::Memory memory;
    memory.usedBytes = 12 * GiB + 3 * GiB / 10;
    memory.totalBytes = 32 * GiB;
    memory.availableBytes = 10 * GiB + GiB / 10;
    EXPECT_EQ(memorySummaryText(memory), "12.3 ГБ из 32.0 ГБ · свободно 10.1 ГБ");
}

TEST(ValueTexts, SwapSummaryAddsThePageOutRateFromOnePerSecond) {
    struct Case {
        std::uint64_t used;
        std::uint64_t total;
        double swapOuts;
        const char* text;
    };
    for (const Case& c : {
             Case{512 * MiB, 2 * GiB, 0.99, "512 МБ из 2.0 ГБ"},
             Case{512 * MiB, 2 * GiB, 1.0, "512 МБ из 2.0 ГБ · пишет на диск 1 стр./с"},
             Case{GiB + GiB / 2, 4 * GiB, 12.5, "1.5 ГБ из 4.0 ГБ · пишет на диск 13 стр./с"},
             Case{0, 4 * GiB, 0, "0 МБ из 4.0 ГБ"},
             // Without swap the used figure is not shown, whatever it says.
             Case{3 * MiB, 0, 50, "0 МБ"},
         }) {
        SystemMetrics::Memory memory;
        memory.swapUsedBytes = c.used;
        memory.swapTotalBytes = c.total;
        memory.swapOutsPerSecond = c.swapOuts;
        EXPECT_EQ(swapSummaryText(memory), c.text) << c.used << " of " << c.total << " at " << c.swapOuts;
    }
}

TEST(ValueTexts, UsedOfTotalFreeAndWatts) {
    EXPECT_EQ(formatUsedOfTotalFree("1", "2", "3"), "1 из 2 · свободно 3");
    struct Case {
        double watts;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 Вт"}, Case{12.4, "12 Вт"}, Case{12.5, "13 Вт"}, Case{1500.49, "1500 Вт"}}) {
        EXPECT_EQ(formatWatts(c.watts), c.text) << c.watts;
    }
}

}  // namespace
}  // namespace valueTextsTest

TEST(ValueTexts, MemoryStyleBytes) {
    const struct {
        std::uint64_t bytes;
        char separator;
        const char* text;
    } cases[] = {
        {0, ',', "0 байт"},
        {1023, ',', "1023 байт"},
        {1024, ',', "1,0 КБ"},
        {1536, '.', "1.5 КБ"},
        {1024 * 1024 - 1, ',', "1,0 МБ"},
        {std::uint64_t{3} << 29, ',', "1,5 ГБ"},
        {std::uint64_t{5} << 40, ',', "5,0 ТБ"},
        {std::uint64_t{2048} << 40, ',', "2048,0 ТБ"},
    };
    for (const auto& c : cases) EXPECT_EQ(memoryStyleBytes(c.bytes, c.separator), c.text) << c.bytes;
}
