/*
 * Converts the collector's commands between a typed value and one line of text. Both directions
 * share the two keyword constants, blank included, so what `line` writes before an owner is what
 * `parse` looks for. `parse` trims first, then tries the owner commands before the plain words.
 */
#include "VantorCore/NetTrail/NetTrailCommand.hpp"

#include "VantorCore/Text/Utf8.hpp"

namespace {

// Unicode white space and line breaks.
bool isWhite(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimmed(std::string_view text) {
    // `first` starts at the text's size to mean nothing found yet, so an all-white line gives an
    // empty view. For " a b " `first` becomes 1 and `end` 4, which yields "a b" with its inner
    // blank kept.
    std::size_t first = text.size(), end = 0;
    for (std::size_t at = 0; at < text.size();) {
        Utf8::Decoded d = Utf8::decodeFirst(text.substr(at));
        if (!isWhite(d.value)) {
            if (first == text.size()) first = at;
            end = at + d.length;
        }
        at += d.length;
    }
    return first < end ? text.substr(first, end - first) : std::string_view();
}

constexpr std::string_view expectWord = "expect ";
constexpr std::string_view unexpectWord = "unexpect ";

}  // namespace

std::string NetTrailCommand::line() const {
    switch (kind) {
        case Kind::expect: return std::string(expectWord) + owner;
        case Kind::unexpect: return std::string(unexpectWord) + owner;
        case Kind::restartLearning: return "restart-learning";
        case Kind::selfTest: return "selftest";
        case Kind::reload: return "reload";
    }
    return {};
}

std::optional<NetTrailCommand> NetTrailCommand::parse(std::string_view line) {
    // Trimming takes the blank off a bare "expect ", which then matches no keyword and gives none.
    std::string_view text = trimmed(line);
    // The keywords are ASCII, so a name of at least one character is what follows them.
    if (text.starts_with(expectWord) && text.size() > expectWord.size())
        return expecting(std::string(text.substr(expectWord.size())));
    if (text.starts_with(unexpectWord) && text.size() > unexpectWord.size())
        return unexpecting(std::string(text.substr(unexpectWord.size())));
    if (text == "restart-learning") return of(Kind::restartLearning);
    if (text == "selftest") return of(Kind::selfTest);
    if (text == "reload") return of(Kind::reload);
    return std::nullopt;
}
