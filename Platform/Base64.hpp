#pragma once
// Base64 (RFC 4648, standard alphabet, padded) for bytes kept in text documents.

#include <optional>
#include <string>
#include <string_view>

namespace Base64 {

std::string encoded(std::string_view bytes);

// The bytes of padded base64 text; absent for any other character or a length that is
// not a multiple of 4.
std::optional<std::string> decoded(std::string_view text);

}  // namespace Base64
