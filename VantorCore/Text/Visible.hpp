#pragma once
// Text from outside (labels, names, paths, commands) made safe to print for people: its
// control characters are written out, so it can neither steer the reader's terminal nor
// break the line it stands in.

#include <string>
#include <string_view>

namespace Text {

// `text` with escape written as `\e`, line feed as `\n`, tab as `\t`, and every other
// control character (C0, DEL, and the C1 controls U+0080 to U+009F) and every byte of
// ill-formed UTF-8 as `\xNN`, one per byte. Well-formed printable text is unchanged.
std::string visible(std::string_view text);

}  // namespace Text
