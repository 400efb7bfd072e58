#include "tavvan/HookHeavyCommand.hpp"

#include <unicode/uchar.h>

#include <cstdint>
#include <optional>

namespace Hook {

namespace {

// The heavy words, case-sensitive; a word with a choice of second words is listed once
// per choice.
constexpr std::string_view heavyWords[] = {
    "xcodebuild", "swift build", "swift test", "xcrun simctl", "simctl boot", "pnpm",       "npm run",
    "npm test",   "npm install", "npm ci",     "yarn",         "bun run",     "bun test",   "bun install",
    "cargo",      "make",        "gradle",     "docker",       "ffmpeg",      "pytest",     "vitest",
    "jest",       "tsc",         "wrangler",   "playwright",   "ollama",      "archive",    "notarytool",
};

constexpr char32_t replacement = 0xFFFD;

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point that starts at `at` and how many bytes it takes; an ill-formed
// sequence reads as U+FFFD of one byte.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return {replacement, 1};
    }
    if (at + length > text.size()) return {replacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!continuation(byte)) return {replacement, 1};
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {replacement, 1};
    return {value, length};
}

// The code point that ends just before `end` and where it starts.
std::pair<char32_t, std::size_t> decodeBefore(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    for (int back = 0; back < 3 && start > 0 && continuation(static_cast<unsigned char>(text[start])); ++back) --start;
    const auto [value, length] = decodeAt(text, start);
    if (start + length == end) return {value, start};
    return {replacement, end - 1};
}

// Characters the boundary test looks through: combining marks that extend the character
// before them, and format characters.
bool transparent(char32_t c) {
    if (c < 0x80) return false;
    const auto point = static_cast<UChar32>(c);
    return u_hasBinaryProperty(point, UCHAR_GRAPHEME_EXTEND) || u_charType(point) == U_FORMAT_CHAR;
}

// Letters of any script, marks, decimal digits, connector punctuation and the two
// joiners: the characters a word is made of.
bool wordCharacter(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    if (c == 0x200C || c == 0x200D) return true;
    const auto point = static_cast<UChar32>(c);
    return u_hasBinaryProperty(point, UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(point) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

// Nothing of a word stands before `at`: the nearest character before it that is not a
// mark or format character is not a word character (or there is none).
bool openBefore(std::string_view text, std::size_t at) {
    while (at > 0) {
        const auto [c, start] = decodeBefore(text, at);
        if (!transparent(c)) return !wordCharacter(c);
        at = start;
    }
    return true;
}

// Nothing of a word follows at `at`: the end, or a character that is neither a word
// character nor one the boundary test looks through.
bool openAfter(std::string_view text, std::size_t at) {
    if (at >= text.size()) return true;
    const char32_t c = decodeAt(text, at).first;
    return !transparent(c) && !wordCharacter(c);
}

bool standsAlone(std::string_view command, std::string_view word) {
    for (std::size_t at = command.find(word); at != std::string_view::npos; at = command.find(word, at + 1)) {
        if (openBefore(command, at) && openAfter(command, at + word.size())) return true;
    }
    return false;
}

}  // namespace

bool isHeavyCommand(std::string_view command) {
    for (std::string_view word : heavyWords) {
        if (standsAlone(command, word)) return true;
    }
    return false;
}

}  // namespace Hook
