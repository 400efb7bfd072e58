#pragma once
// The unit words of the application's value texts. Byte units count in powers of 1,024.

#include <cstdint>
#include <string_view>

namespace UnitWords {

inline constexpr std::string_view megabytes = "МБ";
inline constexpr std::string_view gigabytes = "ГБ";
inline constexpr std::string_view terabytes = "ТБ";

inline constexpr double bytesPerMegabyte = 1048576.0;     // 2^20
inline constexpr double bytesPerGigabyte = 1073741824.0;  // 2^30
inline constexpr double bytesPerTerabyte = 1099511627776.0;  // 2^40

}  // namespace UnitWords
