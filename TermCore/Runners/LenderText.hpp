#pragma once
// A text the lending machine sent (a job's end reason, a skipped artefact, a pause reason,
// an offer's reason) as this machine shows it in a line of its own: its control characters
// written out and the whole kept to one short line, so that a lender can neither steer the
// sender's terminal, forge a line of the tool's own nor flood it.

#include <cstddef>
#include <string>
#include <string_view>

namespace LenderText {

// The most characters (grapheme clusters) a shown text keeps, its cut mark included.
inline constexpr std::size_t longest = 500;

// `text` with its control characters written out (`\e`, `\n`, ...), then cut to at most
// `longest` characters, the last of them an ellipsis when it was cut. Unchanged when
// it is plain and short.
std::string shown(std::string_view text);

}  // namespace LenderText
