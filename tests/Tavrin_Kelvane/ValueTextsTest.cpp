/*
 * Pins the exact Russian texts of the value formatters by calling each with fixed input and
 * comparing the result with a literal. Most tests walk a table whose rows sit on both sides of a
 * limit where the unit or the word changes, so moving a limit or a rounding rule breaks a row. The
 * summary tests fill a metrics struct field by field and rely on its defaults for the rest.
 */
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

#include "VantorCore/Disk/DiskUsage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace valueTextsTest {
namespace {

// 1024 * GiB is 2^40, beyond 32 bits, so the products in the tables need a 64-bit type.
constexpr std::uint64_t MiB = 1ULL << 20;
constexpr std::uint64_t GiB = 1ULL << 30;

TEST(ValueTexts, MegabytesOrGigabytes) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Megabytes are cut, not rounded: GiB - 1 is 1023.999 and shows 1023. Gigabytes start at
    // exactly GiB with one decimal, and there is no terabyte step, so 1024 * GiB stays in
    // gigabytes.
    for (const Case& c : {Case{0, "0 МБ"}, Case{MiB - 1, "0 МБ"}, Case{MiB, "1 МБ"}, Case{GiB - 1, "1023 МБ"},
                          Case{GiB, "1.0 ГБ"}, Case{GiB + GiB / 2, "1.5 ГБ"}, Case{1024 * GiB, "1024.0 ГБ"}}) {
        EXPECT_EQ(formatMegabytesOrGigabytes(c.bytes), c.text) << c.bytes;
    }
}

TEST(ValueTexts, MemorySummaryIsUsedOfTotalAndAvailable) {
    SystemMetrics::Memory memory;
    // The integer division leaves this just under 12.3 GiB, so the expected text needs rounding to
    // one decimal; cutting would show 12.2.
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
             // The limit is tested on the raw rate: 0.99 adds nothing although it would round to
             // 1. A half rounds up, 12.5 to 13, and an infinite rate passes the limit but shows a
             // dash for its number.
             Case{512 * MiB, 2 * GiB, 0.99, "512 МБ из 2.0 ГБ"},
             Case{512 * MiB, 2 * GiB, 1.0, "512 МБ из 2.0 ГБ · пишет на диск 1 стр./с"},
             Case{GiB + GiB / 2, 4 * GiB, 12.5, "1.5 ГБ из 4.0 ГБ · пишет на диск 13 стр./с"},
             Case{0, 4 * GiB, 0, "0 МБ из 4.0 ГБ"},
             // Without swap the used figure is not shown, whatever it says.
             Case{3 * MiB, 0, 50, "0 МБ"},
             Case{512 * MiB, 2 * GiB, INFINITY, "512 МБ из 2.0 ГБ · пишет на диск — стр./с"},
         }) {
        SystemMetrics::Memory memory;
        memory.swapUsedBytes = c.used;
        memory.swapTotalBytes = c.total;
        memory.swapOutsPerSecond = c.swapOuts;
        EXPECT_EQ(swapSummaryText(memory), c.text) << c.used << " of " << c.total << " at " << c.swapOuts;
    }
}

TEST(ValueTexts, UsedOfTotalFreeAndWatts) {
    // The three texts are joined as given; the free part is not worked out, or it would be 1 here.
    EXPECT_EQ(formatUsedOfTotalFree("1", "2", "3"), "1 из 2 · свободно 3");
    struct Case {
        double watts;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 Вт"}, Case{12.4, "12 Вт"}, Case{12.5, "13 Вт"}, Case{1500.49, "1500 Вт"}}) {
        EXPECT_EQ(formatWatts(c.watts), c.text) << c.watts;
    }
}

TEST(ValueTexts, ByteSizeStepsFromBelowOneMegabyteToTerabytes) {
    constexpr std::int64_t TiB = std::int64_t{1} << 40;
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The unit is chosen from the bytes before rounding, so TiB - 1 shows 1024.0 ГБ. Zero and
    // negative sizes read as below one megabyte. MiB and GiB are unsigned, and the braces accept
    // them for a signed member only because they are constants that fit.
    for (const Case& c : {Case{-5, "< 1 МБ"}, Case{0, "< 1 МБ"}, Case{MiB - 1, "< 1 МБ"}, Case{MiB, "1 МБ"},
                          Case{GiB - 1, "1023 МБ"}, Case{GiB, "1.0 ГБ"}, Case{TiB - 1, "1024.0 ГБ"}, Case{TiB, "1.0 ТБ"},
                          Case{5 * TiB / 2, "2.5 ТБ"}}) {
        EXPECT_EQ(formatByteSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(ValueTexts, GigabytesUsedOfTotal) {
    // True asks for whole figures, false for one decimal: 500 - 120.4 is 379.6, shown as 380, and
    // 32 - 12.34 is 19.66, shown as 19.7.
    EXPECT_EQ(formatGigabytesUsedOfTotal(true, 120.4, 500), "120 ГБ из 500 ГБ · свободно 380 ГБ");
    EXPECT_EQ(formatGigabytesUsedOfTotal(false, 12.34, 32), "12.3 ГБ из 32.0 ГБ · свободно 19.7 ГБ");
    // More used than there is: nothing is free, never a negative figure.
    EXPECT_EQ(formatGigabytesUsedOfTotal(false, 40, 32), "40.0 ГБ из 32.0 ГБ · свободно 0.0 ГБ");
    // An unknown used figure makes the free one unknown too, while the total still shows.
    EXPECT_EQ(formatGigabytesUsedOfTotal(true, NAN, 32), "— ГБ из 32 ГБ · свободно — ГБ");
}

TEST(ValueTexts, RatesSpeedsAndUptime) {
    struct Case {
        std::string text;
        const char* expected;
    };
    for (const Case& c : {
             // Byte rates step at 1048576, link speeds at a decimal 1e9, both before rounding,
             // hence 1024 КБ/с and 1000 Мбит/с. Infinity lands in the larger unit, NaN in the
             // smaller. Uptime cuts: 3725 s is 1 h 2 min with 5 s dropped, and from 86400 s on
             // days replace the minutes. 1e19 is finite but above the signed 64-bit maximum of
             // about 9.2e18, so it shows a dash.
             Case{formatByteRate(1048575), "1024 КБ/с"},
             Case{formatByteRate(1048576), "1.0 МБ/с"},
             Case{formatByteRate(0), "0 КБ/с"},
             Case{formatByteRate(INFINITY), "— МБ/с"},
             Case{formatByteRate(NAN), "— КБ/с"},
             Case{formatLinkSpeed(999999999), "1000 Мбит/с"},
             Case{formatLinkSpeed(1e9), "1.0 Гбит/с"},
             Case{formatLinkSpeed(2.4e9), "2.4 Гбит/с"},
             Case{formatLinkSpeed(866e6), "866 Мбит/с"},
             Case{formatLinkSpeed(500000), "1 Мбит/с"},
             Case{formatLinkSpeed(NAN), "— Мбит/с"},
             Case{formatLinkSpeed(-1e300), "— Мбит/с"},
             Case{formatUptime(59.9), "0 ч 0 мин"},
             Case{formatUptime(3725), "1 ч 2 мин"},
             Case{formatUptime(86399), "23 ч 59 мин"},
             Case{formatUptime(86400), "1 д 0 ч"},
             Case{formatUptime(90000), "1 д 1 ч"},
             Case{formatUptime(400 * 86400.0 + 23 * 3600 + 59 * 60), "400 д 23 ч"},
             Case{formatUptime(NAN), "—"},
             Case{formatUptime(INFINITY), "—"},
             Case{formatUptime(1e19), "—"},
         }) {
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(ValueTexts, WordsOfLevelsAndSignal) {
    struct Case {
        std::string text;
        const char* expected;
    };
    // A pressure word that is not recognised comes back unchanged, and matching is case-sensitive,
    // as "Normal" shows. Each signal limit belongs to the better word: -55 is still the best, -56
    // the next.
    for (const Case& c : {
             Case{thermalStateWord("nominal"), "норма"},
             Case{thermalStateWord("fair"), "тёплый"},
             Case{thermalStateWord("serious"), "горячий, частота снижена"},
             Case{thermalStateWord("critical"), "перегрев, частота снижена"},
             Case{thermalStateWord("unknown"), "нет данных"},
             Case{thermalStateWord(""), ""},
             Case{memoryPressureWord("normal"), "норма"},
             Case{memoryPressureWord("warning"), "нехватка"},
             Case{memoryPressureWord("critical"), "критично"},
             Case{memoryPressureWord("Normal"), "Normal"},
             Case{memoryPressureWord(""), ""},
             Case{signalQualityWord(-30), "отличный"},
             Case{signalQualityWord(-55), "отличный"},
             Case{signalQualityWord(-56), "хороший"},
             Case{signalQualityWord(-67), "хороший"},
             Case{signalQualityWord(-68), "средний"},
             Case{signalQualityWord(-75), "средний"},
             Case{signalQualityWord(-76), "слабый"},
         }) {
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(ValueTexts, PressureLineAddsTheSwapInUse) {
    SystemMetrics::Memory memory;
    memory.pressure = "normal";
    EXPECT_EQ(pressureLineText(memory), "давление: норма");
    memory.pressure = "warning";
    // The swap part appears once the used figure is set; the total stays at its default, so the
    // line must not depend on it.
    memory.swapUsedBytes = GiB + GiB / 5;
    EXPECT_EQ(pressureLineText(memory), "давление: нехватка · своп 1.2 ГБ");
}

TEST(ValueTexts, FolderDisplayName) {
    struct Case {
        const char* path;
        const char* name;
        const char* text;
    };
    for (const Case& c : {
             Case{DiskUsage::systemEntryPath.data(), "System", "Система и непосчитанное"},
             Case{"/home/a", "a", "Ваша папка"},
             Case{"/Applications", "Applications", "Программы"},
             Case{"/home/a/Projects", "Projects", "~/Projects"},
             Case{"/home/a/Projects/tk", "tk", "~/Projects/tk"},
             // Sharing only the beginning of the home folder's path is not being in it.
             Case{"/home/ab", "ab", "ab"},
             Case{"/System/Library", "Library", "Library"},
             Case{"/opt", "opt", "opt"},
         }) {
        // The path is matched first, against the home folder in the last argument; the plain name
        // is used when no rule applies, as for /opt.
        EXPECT_EQ(folderDisplayName(c.path, c.name, "/home/a"), c.text) << c.path;
    }
}

TEST(ValueTexts, AppDetailShowsWhatIsKnown) {
    AppGroup app;
    app.memoryBytes = GiB + GiB / 2;
    app.processCount = 12;
    EXPECT_EQ(appDetailText(app), "память 1.5 ГБ · процессов: 12");
    app.realBytes = 900 * MiB;
    // A known zero is shown as 0 МБ, whereas the first call, with this field not yet set, leaves
    // the part out.
    app.privateBytes = 0;
    app.diskPerSec = 2.5 * 1048576;
    EXPECT_EQ(appDetailText(app), "память 1.5 ГБ · реальная 900 МБ · собственная 0 МБ · диск 2.5 МБ/с · процессов: 12");
    EXPECT_TRUE(appSortHelp().starts_with("Порядок программ. Нагрузка — процессор и память вместе."));
}

}  // namespace
}  // namespace valueTextsTest

TEST(ValueTexts, MemoryStyleBytes) {
    // Here a value that rounds up to 1024 moves to the next unit: 1024 * 1024 - 1 reads 1,0 МБ,
    // not 1024,0 КБ. Terabytes are the last step, so 2048 of them stay as they are.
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
