/*
 * Turns bytes into padded base64 text and back, handling three bytes and four digits at a time as
 * one 24-bit number. The decoding table is computed from the alphabet the encoder indexes, so the
 * two cannot drift apart. Decoding gives nothing at the first bad digit, never a partial result.
 */
#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>

namespace Base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decodeTable() {
    std::array<std::int8_t, 256> table{};
    // Bytes outside the alphabet, '=' included, get -1, because 0 is already the value of 'A'.
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

}  // namespace

std::string encoded(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                          (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One left-over byte gives two digits and two '=': "M" (0x4D) becomes 0x4D0000, whose top
        // digits 19 and 16 give "TQ==".
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> decoded(std::string_view text) {
    static constexpr auto table = decodeTable();
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        size_t digits = last ? 4 - padding : 4;
        std::uint32_t n = 0;
        for (size_t k = 0; k < 4; ++k) {
            std::int8_t value = 0;
            // Padding positions count as zero, which keeps the bytes at the same shifts; an '='
            // anywhere else reaches the table and is refused, as the second character of "A==="
            // is.
            if (k < digits) {
                value = table[static_cast<std::uint8_t>(text[i + k])];
                if (value < 0) return std::nullopt;
            }
            n = (n << 6) | static_cast<std::uint32_t>(value);
        }
        out += static_cast<char>((n >> 16) & 0xff);
        if (digits > 2) out += static_cast<char>((n >> 8) & 0xff);
        if (digits > 3) out += static_cast<char>(n & 0xff);
    }
    return out;
}

}  // namespace Base64
