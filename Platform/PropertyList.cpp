/*
 * Recognises which form a property list is in by its first bytes and passes it to the matching
 * parser. The functions that return texts build on this: they read a file with a size limit where
 * one is given, parse it, require a dictionary and copy out its string entries. A failure at any
 * of these stages comes back as an absent result, whereas a dictionary without strings gives an
 * empty map.
 */
#include "Platform/PropertyList.hpp"

#include "Platform/Files.hpp"
#include "Platform/PropertyListForms.hpp"

namespace PropertyList {

namespace {

// 4 << 20 is 4,194,304 bytes, or 4 MiB.
constexpr std::uint64_t largestFile = 4 << 20;

// A UTF-8 byte order mark and leading white space are skipped first. A lone "<" is not enough,
// because OpenStep text also writes data between angle brackets, as in <0fbd77>.
bool startsXml(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    bytes.remove_prefix(first);
    return bytes.starts_with("<?xml") || bytes.starts_with("<!") || bytes.starts_with("<plist");
}

std::map<std::string, std::string> textsOf(const Dictionary& dictionary) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : dictionary) {
        if (const std::string* text = value.string()) texts.emplace(key, *text);
    }
    return texts;
}

}  // namespace

// Each following byte carries six bits. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02
// and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A boolean is a kind of its own and gives no number. Integers beyond 2^53 may be rounded by the
// conversion.
std::optional<double> Value::number() const {
    if (const auto* n = std::get_if<std::int64_t>(&content)) return static_cast<double>(*n);
    if (const auto* r = std::get_if<double>(&content)) return *r;
    return std::nullopt;
}

std::optional<Value> parse(std::string_view bytes) {
    if (bytes.starts_with("bplist")) return parseBinary(bytes);
    if (startsXml(bytes)) return parseXml(bytes);
    // OpenStep text has no signature to test for, so it is the fallback and must come last.
    return parseOpenStep(bytes);
}

std::optional<std::map<std::string, std::string>> parseTexts(std::string_view bytes) {
    const std::optional<Value> root = parse(bytes);
    if (!root || !root->dictionary()) return std::nullopt;
    return textsOf(*root->dictionary());
}

std::optional<std::map<std::string, std::string>> parseNestedTexts(std::string_view bytes, std::string_view key) {
    const std::optional<Value> root = parse(bytes);
    if (!root || !root->dictionary()) return std::nullopt;
    // The dictionary's transparent comparison lets a string_view be looked up without building a
    // string.
    const auto entry = root->dictionary()->find(key);
    if (entry == root->dictionary()->end() || !entry->second.dictionary()) return std::nullopt;
    return textsOf(*entry->second.dictionary());
}

std::optional<std::map<std::string, std::string>> nestedTexts(const std::filesystem::path& file, std::string_view key) {
    std::optional<std::string> bytes = Files::readRegular(file, largestFile);
    if (!bytes) return std::nullopt;
    return parseNestedTexts(*bytes, key);
}

std::optional<std::map<std::string, std::string>> texts(const std::filesystem::path& file) {
    std::optional<std::string> bytes = Files::readRegular(file, largestFile);
    if (!bytes) return std::nullopt;
    return parseTexts(*bytes);
}

}  // namespace PropertyList
