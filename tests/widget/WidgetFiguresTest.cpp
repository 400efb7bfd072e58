/*
 * Fixes the exact texts the widget shows for its figures, and the values that drive its bars,
 * colours and symbols. The functions are called directly with plain values, with no window or file
 * involved. One table covers rounding, units, languages and figures out of range; the second test
 * covers clamping, warning limits and symbols, mostly at the edges where a result changes.
 */
#include "widget/WidgetFigures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace widgetFiguresTest {
namespace {

using namespace WidgetFigures;
constexpr AppLanguage ru = AppLanguage::ru;
// Inside this namespace the name hides the nan function from <cmath>.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The 64-bit type matters: 16 * GiB is 2 to the power 34, which would overflow a 32-bit int.
constexpr std::int64_t GiB = std::int64_t{1} << 30;

TEST(WidgetFigures, NumbersAsTheLayoutsShowThem) {
    struct Case {
        std::string shown, expected;
    };
    // Rounding differs by function: temperature turns 71.5 into 72, while appCPU cuts 99.9 to 99
    // and linkSpeed cuts 999999999 to 999 Mbit/s. diskUsed takes the free space first, so 100 free
    // of 500 gives 400. The limit applies after scaling: 9.3e16 as a percentage is 9.3e18, just
    // above the 64-bit maximum of about 9.22e18, hence the dash. With INT64_MIN free, a plain
    // subtraction would overflow, so the used amount stops at the maximum.
    const std::vector<Case> cases{
        {wholePercent(0.4249), "42"},
        {wholePercent(0.425), "43"},  // halves away from zero
        {wholePercent(-0.005), "-1"},
        {wholePercent(1.7), "170"},
        {memoryAmount(16 * GiB, ru), "16.0 ГБ"},
        {memoryAmount(8 * GiB, ru), "8.0 ГБ"},
        {diskAmount(500 * GiB, ru), "500 ГБ"},
        {diskAmount(2048 * GiB, ru), "2.0 ТБ"},
        {diskAmount(512 << 20, ru), "512 МБ"},
        {diskAmount(0, ru), "0 МБ"},
        {temperature(71.5), "72 °C"},
        {temperature(-0.5), "-1 °C"},
        {linkSpeed(1'000'000'000), "1.0 Gbit/s"},
        {linkSpeed(999'999'999), "999 Mbit/s"},
        {traffic(1048576, 1048576), "↓1.0 ↑1.0 MB/s"},
        // Russian units among Russian units: no "MB/s" beside "ГБ".
        {traffic(1048576, 1048576, AppLanguage::ru), "↓1.0 ↑1.0 МБ/с"},
        {linkSpeed(1'000'000'000, AppLanguage::ru), "1.0 Гбит/с"},
        {linkSpeed(999'999'999, AppLanguage::ru), "999 Мбит/с"},
        {text("Сейчас ни одна программа не нагружает Mac", AppLanguage::en), "No app is loading the Mac now"},
        {appCPU(99.9), "99"},
        {diskUsed(100 * GiB, 500 * GiB, ru), "400 ГБ из 500 ГБ"},
        {diskFree(100 * GiB, ru), "свободно 100 ГБ"},
        // In Hebrew each figure with its unit stands between left-to-right isolates: bare,
        // "215 GB מתוך 252 GB" would show as "215 GB252 מתוך GB".
        {diskUsed(37 * GiB, 252 * GiB, AppLanguage::he), "\u2066" "215 GB\u2069\u200F מתוך \u2066" "252 GB\u2069"},
        {diskFree(19 * GiB, AppLanguage::he), "פנוי \u2066" "19 GB\u2069"},
        {memoryAmount(4 * GiB, AppLanguage::he), "\u2066" "4.0 GB\u2069"},
        {diskUsed(600 * GiB, 500 * GiB, ru), "0 МБ из 500 ГБ"},  // more free than there is
        {parallelJobs(3, ru), "ИИ может параллельно: тяжёлых задач — 3"},
        {levelTitle(LoadLevel::busy, ru), "Мак занят"},
        {levelTitle(LoadLevel::critical, AppLanguage::en), "Critical load"},
        // Figures of a hand-made file beyond what a 64-bit integer holds, or not numbers.
        {wholePercent(1e300), "—"},
        {wholePercent(nan), "—"},
        {wholePercent(9.3e16), "—"},
        {temperature(inf), "—"},
        {temperature(-1e19), "—"},
        {linkSpeed(nan), "—"},
        {linkSpeed(inf), "—"},
        {linkSpeed(-1e30), "—"},
        {appCPU(1e300), "—"},
        {traffic(nan, 1048576), "↓— ↑1.0 MB/s"},
        {diskUsed(INT64_MIN, INT64_MAX, ru), diskAmount(INT64_MAX, ru) + " из " + diskAmount(INT64_MAX, ru)},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected);
}

TEST(WidgetFigures, BarsAndTints) {
    // The bar's value is clamped, its tint judged on the fraction itself.
    EXPECT_EQ(barValue(1.7), 1.0);
    EXPECT_EQ(barValue(-0.2), 0.0);
    // NaN has no place in the range, and the bar is then empty.
    EXPECT_EQ(barValue(nan), 0.0);
    EXPECT_EQ(barValue(1e300), 1.0);
    EXPECT_TRUE(barWarns(0.86));
    // The limit itself does not warn; only a fraction above 0.85 does.
    EXPECT_FALSE(barWarns(0.85));
    EXPECT_TRUE(barWarns(1.7));
    EXPECT_FALSE(barWarns(nan));
    // The scale runs from 30 to 110 degrees, so a reading t gives (t - 30) / 80. It is not
    // clamped: 20 gives -0.125.
    EXPECT_EQ(temperatureFraction(30), 0.0);
    EXPECT_EQ(temperatureFraction(110), 1.0);
    EXPECT_LT(temperatureFraction(20), 0.0);
    EXPECT_FALSE(barWarns(temperatureFraction(98)));
    // 98 degrees is 68 / 80 = 0.85, exactly the limit, and 98.1 gives 0.85125, just past it.
    EXPECT_TRUE(barWarns(temperatureFraction(98.1)));

    EXPECT_EQ(memoryFraction(8 * GiB, 16 * GiB), 0.5);
    EXPECT_EQ(memoryFraction(5, 0), 5.0);  // 1 stands in for a total of 0
    // The result is unsigned, so 16 minus 20 would wrap around to a huge number; more used than
    // there is counts as nothing free.
    EXPECT_EQ(memoryFree(20 * GiB, 16 * GiB), 0u);
    EXPECT_EQ(memoryFree(8 * GiB, 16 * GiB), std::uint64_t(8 * GiB));
    // Free space comes first and the bar shows the used part: (500 - 100) / 500. With 600 free of
    // 500 the same sum gives -0.2.
    EXPECT_EQ(diskBar(100, 500), 0.8);
    EXPECT_EQ(diskBar(0, 1), 1.0);  // 1 stands in for totals below 2
    EXPECT_LT(diskBar(600, 500), 0.0);  // not clamped

    // Green starts at 80 and orange at 50, and anything lower is red. Each limit is checked from
    // both sides.
    EXPECT_EQ(heart(80, false), Tint::green);
    EXPECT_EQ(heart(79, false), Tint::orange);
    EXPECT_EQ(heart(50, false), Tint::orange);
    EXPECT_EQ(heart(49, false), Tint::red);
    // The flag softens the red of a low value to orange.
    EXPECT_EQ(heart(49, true), Tint::orange);
    EXPECT_EQ(levelColour(LoadLevel::overloaded), Tint::orange);
    // These four kinds share the cable symbol; Wi-Fi and VPN have their own.
    for (auto kind : {NetworkConnection::Kind::ethernet, NetworkConnection::Kind::iphone,
                      NetworkConnection::Kind::thunderbolt, NetworkConnection::Kind::other})
        EXPECT_EQ(connectionSymbol(kind), "cable.connector");
    EXPECT_EQ(connectionSymbol(NetworkConnection::Kind::wifi), "wifi");
    EXPECT_EQ(connectionSymbol(NetworkConnection::Kind::vpn), "lock.shield");
}

}  // namespace
}  // namespace widgetFiguresTest
