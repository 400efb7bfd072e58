#pragma once
// The pieces of the link's addresses: percent-escaping of query values and path segments,
// and base64url for keys.

#include <optional>
#include <string>
#include <string_view>

namespace Remote {

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
std::string percentEscaped(std::string_view text);
// The bytes behind %XX escapes; absent for a broken escape or bytes that are not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

// Standard base64 with "-" for "+", "_" for "/" and no padding.
std::string base64URLEncoded(std::string_view bytes);
// base64url text with or without padding; absent for any other character.
std::optional<std::string> base64URLDecoded(std::string_view text);

}  // namespace Remote
