#pragma once
// The tool server's framing: one JSON message per line on its input, at most 16 MiB
// long; one compact JSON message per line on its output, and the request id written back
// exactly as the client wrote it.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace MCPWire {

// The longest request line read, in bytes before its line feed.
inline constexpr std::size_t maxLineBytes = 16 * 1024 * 1024;

enum class LineRead { line, tooLong, end };

// The next line of `in` into `line`, without its line feed (the last line may have none):
// `line`; nothing left: `end`. A line longer than `cap` is read to its end but not kept
// (`tooLong`, `line` left empty and its memory given back), so no line makes the reader
// hold more than `cap` bytes.
LineRead nextLine(std::streambuf& in, std::string& line, std::size_t cap = maxLineBytes);

// `message` as compact JSON with "/" left as it is, followed by one line feed. Bytes of a
// text that are not UTF-8 (process names and paths on Linux are plain bytes) are written
// as U+FFFD, so the reply still reaches the client.
std::string line(const nlohmann::json& message);

// The same line with the message's "id" member written as `rawId`, the id's own text
// from the request: a number the JSON layer would write another way (1e30, 2.50, -0, an
// integer beyond 64 bits) goes back unchanged. Without a raw id, line(message).
std::string line(const nlohmann::json& message, std::optional<std::string_view> rawId);

// The text of member `key` of the JSON object `objectText` as it was written, when it
// is a string, a number or a literal; of the last such member when there are several,
// as the parser keeps the last. Absent for a missing member, an object or an array, and
// for text that is not one JSON object.
std::optional<std::string_view> rawMember(std::string_view objectText, std::string_view key);

}  // namespace MCPWire
