/*
 * Recognises session titles that carry a multiplexer address and returns the part after the
 * prefix, by splitting it at the slash and checking each piece character by character. It keeps no
 * state and returns nothing at the first mismatch.
 */
#include "TermCore/Host/QuilloAddress.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <string_view>
#include <unicode/uchar.h>

namespace Term {

namespace {

constexpr std::string_view prefix = "quillo ";

bool addressCharacter(char32_t c) {
    if (c == '.' || c == '_' || c == '-') return true;
    // Categories come from ICU, so letters, combining marks and digits of any script pass, not
    // only ASCII.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool validPiece(std::string_view piece) {
    if (piece.empty()) return false;
    while (!piece.empty()) {
        Utf8::Decoded d = Utf8::decodeFirst(piece);
        if (!addressCharacter(d.value)) return false;
        piece.remove_prefix(d.length);
    }
    return true;
}

}  // namespace

std::optional<std::string> quilloAddress(const TermSessionInfo& info) {
    std::string_view title = info.title;
    if (!title.starts_with(prefix)) return std::nullopt;
    std::string_view rest = title.substr(prefix.size());
    if (rest.empty()) return std::nullopt;
    std::size_t slash = rest.find('/');
    std::string_view first = rest.substr(0, slash);
    std::string_view second = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (second.find('/') != std::string_view::npos) return std::nullopt;
    // A slash demands a second piece: "quillo a/b" gives "a/b" and "quillo a" gives "a", while
    // "quillo a/" and "quillo a/b/c" give nothing.
    if (!validPiece(first) || (slash != std::string_view::npos && !validPiece(second))) return std::nullopt;
    return std::string(rest);
}

}  // namespace Term
