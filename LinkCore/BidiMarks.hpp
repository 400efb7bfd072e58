#pragma once
// The directional marks the Hebrew notices put around names, numbers and times.

namespace BidiMarks {

inline constexpr const char* rlm = "\u200F";  // right-to-left mark
inline constexpr const char* lri = "\u2066";  // left-to-right isolate
inline constexpr const char* fsi = "\u2068";  // first strong isolate
inline constexpr const char* pdi = "\u2069";  // pop directional isolate

}  // namespace BidiMarks
