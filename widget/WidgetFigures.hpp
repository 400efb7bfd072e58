#pragma once
// The texts and fractions the widget's layouts show for a load summary, without drawing.
// Numbers use a point as decimal separator. A whole-number figure that a hand-made file
// puts beyond a 64-bit integer, or that is not finite, shows as "—".

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Readings/NetworkConnection.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace WidgetFigures {

inline constexpr std::string_view dash = "—";

// The widget's texts in `language`, looked up by their Russian.
std::string text(std::string_view russian, AppLanguage language);

// x × 100 rounded, halves away from zero: "42".
std::string wholePercent(double fraction);
// b ÷ 2^30 with one decimal and "ГБ": "16.0 ГБ".
std::string memoryAmount(std::uint64_t bytes, AppLanguage language);
// "2.0 ТБ", "400 ГБ" or "512 МБ".
std::string diskAmount(std::int64_t bytes, AppLanguage language);
// "72 °C".
std::string temperature(double celsius);
// "1.0 Gbit/s" or "999 Mbit/s" ("1.0 Гбит/с", "999 Мбит/с" in Russian).
std::string linkSpeed(double bitsPerSecond, AppLanguage language = AppLanguage::en);
// "↓1.0 ↑1.0 MB/s" ("↓1.0 ↑1.0 МБ/с" in Russian).
std::string traffic(double inBytesPerSecond, double outBytesPerSecond, AppLanguage language = AppLanguage::en);
// The app's CPU percent, truncated: "99".
std::string appCPU(double percent);

// The level's title: "Нагрузка в норме", "Мак занят", "Мак перегружен", "Критическая нагрузка".
std::string levelTitle(LoadLevel level, AppLanguage language);

// A meter's bar: its value clamped to 0…1 (not a number counts as 0), and whether it is
// tinted orange (the fraction itself above 0.85).
double barValue(double fraction);
bool barWarns(double fraction);

// The memory meter's fraction and free amount; the temperature meter's fraction.
double memoryFraction(std::uint64_t used, std::uint64_t total);
std::uint64_t memoryFree(std::uint64_t used, std::uint64_t total);
double temperatureFraction(double celsius);

// A disk's used text ("400 ГБ из 500 ГБ"), free text ("свободно 100 ГБ") and bar value
// (1 − free ÷ total, 1 as divisor below 2, not clamped).
std::string diskUsed(std::int64_t freeBytes, std::int64_t totalBytes, AppLanguage language);
std::string diskFree(std::int64_t freeBytes, AppLanguage language);
double diskBar(std::int64_t freeBytes, std::int64_t totalBytes);

// The heart's colour for a health score.
enum class Tint { green, yellow, orange, red, purple, accent };
Tint heart(std::int64_t health, bool compact);
Tint levelColour(LoadLevel level);

// The large layout's line on parallel AI jobs.
std::string parallelJobs(std::int64_t jobs, AppLanguage language);

// The symbol's name for a connection: "wifi", "lock.shield" or "cable.connector".
std::string_view connectionSymbol(NetworkConnection::Kind kind);

}  // namespace WidgetFigures
