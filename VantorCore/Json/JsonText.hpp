#pragma once
// A text as a JSON string, for the writers that put their text together themselves.

#include <string>
#include <string_view>

namespace Json {

// Appends `raw` quoted and escaped: quote, backslash and control characters always, "/"
// as "\/" when asked. Bytes that are not UTF-8 are written as U+FFFD.
void appendQuoted(std::string& out, std::string_view raw, bool escapeSolidus);

}  // namespace Json
