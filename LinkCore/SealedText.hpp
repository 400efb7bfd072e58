#pragma once
// The sealed text the pushes and the boxes from phones share: bytes encrypted with
// ChaCha20-Poly1305 under a 32-byte key with a fresh 12-byte nonce and no additional data,
// nonce, ciphertext and tag written as standard padded base64. Failures give nothing.

#include <optional>
#include <string>
#include <string_view>

namespace SealedText {

std::optional<std::string> seal(std::string_view plaintext, std::string_view key);
// Nothing for a key not 32 bytes, text that is not strict padded base64 (a line break
// included), a box shorter than 28 bytes or a tag that does not verify.
std::optional<std::string> open(std::string_view text, std::string_view key);

}  // namespace SealedText
