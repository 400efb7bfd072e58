#pragma once
// Sizes in text for people, in units of 2^30 and 2^20 bytes written "GB" and "MB".

#include <cstdint>
#include <string>

namespace Text {

// Which way the last digit shown goes. A refusal shows what is free rounded down and what
// is needed rounded up, so a shortfall never reads as two equal figures.
enum class Rounding { nearest, down, up };

// "12.3 GB" from 1 GB up; below that "245 MB" from 10 MB and "3.4 MB" under 10 MB.
// Nothing (or less) is "0 MB"; a size that would show as 0.0 MB is "< 0.1 MB", so no
// size that is there ever reads as nothing.
std::string sizeText(std::int64_t bytes, Rounding rounding = Rounding::nearest);

}  // namespace Text
