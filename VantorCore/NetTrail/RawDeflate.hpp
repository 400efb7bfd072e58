#pragma once
// Raw DEFLATE streams (no zlib or gzip header), as the owner table's file holds its image.

#include <optional>
#include <string>
#include <string_view>

namespace RawDeflate {

// The inflated bytes; none when the stream is damaged, incomplete or would inflate past
// `limit` bytes.
std::optional<std::string> inflate(std::string_view packed, std::size_t limit);

// The bytes compressed at zlib's best level.
std::string deflate(std::string_view bytes);

}  // namespace RawDeflate
