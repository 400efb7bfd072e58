/*
 * One function holds the rules for well-formed sequences, and checking, repair and decoding all
 * ask it, so they agree on where each sequence ends. It reads the first byte at once, so its
 * callers must pass at least one byte.
 */
#include "VantorCore/Text/Utf8.hpp"

#include <cstdint>
#include <cstring>

namespace Utf8 {

namespace {

// Length of the well-formed sequence at the start of `s`, or 0 when it is ill-formed;
// then `bad` is the length of its maximal ill-formed part (at least 1), which counts as
// one replacement character.
size_t sequenceLength(std::string_view s, size_t* bad = nullptr) {
    if (bad) *bad = 1;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    size_t need = 0;
    // Only the second byte can have a narrower range. The limits after E0 and F0 shut out overlong
    // forms, the one after ED surrogates, and the one after F4 values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) { need = 2; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) need = 2;
    else if (c == 0xED) { need = 2; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) need = 2;
    else if (c == 0xF0) { need = 3; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) { need = 3; hi = 0x8F; }
    else return 0;
    for (size_t i = 1; i <= need; ++i) {
        bool fits = i < s.size() && (i == 1 ? (b(i) >= lo && b(i) <= hi) : (b(i) >= 0x80 && b(i) <= 0xBF));
        if (!fits) {
            // The bytes before `i` did fit and go together: E2 82 41 fails at i = 2, so two bytes
            // become one U+FFFD and 41 is read afresh.
            if (bad) *bad = i;
            return 0;
        }
    }
    return need + 1;
}

}  // namespace

bool isValid(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        // Plain ASCII is passed over eight bytes at a time.
        std::uint64_t eight = 0;
        if (bytes.size() - at >= sizeof eight) {
            std::memcpy(&eight, bytes.data() + at, sizeof eight);
            // The mask picks the top bit of each byte, so the test does not depend on byte order.
            // A block with any such bit set is stepped through by sequence.
            if ((eight & 0x8080808080808080ull) == 0) {
                at += sizeof eight;
                continue;
            }
        }
        size_t n = sequenceLength(bytes.substr(at));
        if (n == 0) return false;
        at += n;
    }
    return true;
}

std::string repaired(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t bad = 1;
        size_t n = sequenceLength(bytes, &bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(bad);
        } else {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        }
    }
    return out;
}

Decoded decodeFirst(std::string_view bytes) {
    size_t bad = 1;
    const size_t n = sequenceLength(bytes, &bad);
    if (n == 0) return {0xFFFD, bad, false};
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (n == 1) return {lead, 1};
    // The mask keeps the value bits of the lead byte, 0x0F when n is 3: E2 82 AC gives 0x2, then
    // 0x82, then 0x20AC.
    char32_t value = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return {value, n};
}

}  // namespace Utf8
