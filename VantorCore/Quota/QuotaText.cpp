/*
 * Cuts answer text into lines, strips blanks and converts numbers, giving no value where a
 * conversion would not be exact about its input. lines and trimmed return views into the caller's
 * text, so that text must outlive them.
 */
#include "VantorCore/Quota/QuotaText.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace QuotaText {

namespace {

bool isSpaceSeparator(char32_t c) {
    return c == U' ' || c == U'\u00A0' || c == U'\u1680' || (c >= U'\u2000' && c <= U'\u200A') || c == U'\u202F' ||
           c == U'\u205F' || c == U'\u3000';
}

bool isBlank(char32_t c) { return c == U'\t' || isSpaceSeparator(c); }

// The length of the code point that ends at `end` (UTF-8 continuation bytes walked back).
std::size_t lastLength(std::string_view text, std::size_t end) {
    // Needs end to be at least 1; trimmed calls it only on text that is not empty.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return end - start;
}

}  // namespace

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    std::size_t at = 0;
    auto cut = [&](std::size_t end, std::size_t next) {
        // Dropping empty pieces also makes CR LF work: in "a\r\nb" the CR cuts "a", and the LF
        // then finds end equal to start.
        if (end > start) out.push_back(text.substr(start, end - start));
        start = next;
        at = next;
    };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            cut(at, at + 1);
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            const Utf8::Decoded decoded = Utf8::decodeFirst(text.substr(at));
            if (decoded.value == U'\u0085' || decoded.value == U'\u2028' || decoded.value == U'\u2029') {
                cut(at, at + decoded.length);
                continue;
            }
            at += decoded.length;
            continue;
        }
        ++at;
    }
    // The last line may have no terminator.
    cut(text.size(), text.size());
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty()) {
        const Utf8::Decoded first = Utf8::decodeFirst(text);
        if (!isBlank(first.value)) break;
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        const std::size_t length = lastLength(text, text.size());
        if (!isBlank(Utf8::decodeFirst(text.substr(text.size() - length)).value)) break;
        text.remove_suffix(length);
    }
    return text;
}

std::optional<double> decimal(std::string_view text) {
    // from_chars takes no leading plus, so "+5" loses it here, while "+-5" keeps it and is refused
    // below.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Keeps out words such as "inf" and "nan", which from_chars would accept.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
    });
    if (!plain) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "1.2.3" stops at the second point and is refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> rounded(double value) {
    const double whole = std::round(value);
    // 2^63 itself does not fit, hence the strict upper bound; the negated test also refuses NaN,
    // for which both comparisons are false.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// 41.5 gives 42, 250 gives 100 and -3 gives 0.
int share(double value) { return static_cast<int>(std::round(std::clamp(value, 0.0, 100.0))); }

}  // namespace QuotaText
