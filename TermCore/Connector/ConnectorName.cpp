/*
 * Chooses the name this machine is shown by and tells whether an approval's redirect leads to a
 * known place. connectorName prefers the stored name and falls back to the tidied device name;
 * both pass through cleanName and so obey the same limits. Trimming works on UTF-8 bytes, where a
 * blank may take up to three.
 */
#include "TermCore/Connector/ConnectorName.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <string_view>

namespace ClaudeRemote {

namespace {

bool isBlank(std::string_view text, size_t at, size_t& length) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || c == '\t') {
        length = 1;
        return true;
    }
    // No-break space and the other horizontal spaces of U+2000 to U+200A, U+202F, U+205F, U+3000.
    for (std::string_view blank : {"\u00A0", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                   "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"}) {
        if (text.substr(at, blank.size()) == blank) {
            length = blank.size();
            return true;
        }
    }
    return false;
}

std::string trimmedBlanks(std::string_view text) {
    size_t length = 0;
    while (!text.empty() && isBlank(text, 0, length)) text.remove_prefix(length);
    for (;;) {
        bool cut = false;
        // The length has to match as well as the start. At the end of " a", size 2 finds a space,
        // but one of length 1, so it is not the last character and stays.
        for (size_t size = 1; size <= 3 && size <= text.size(); ++size) {
            if (isBlank(text, text.size() - size, length) && length == size) {
                text.remove_suffix(size);
                cut = true;
                break;
            }
        }
        if (!cut) break;
    }
    return std::string(text);
}

}  // namespace

std::optional<std::string> cleanName(const std::string& name) {
    static const Text::Pattern lineBreaks("\\R");
    std::string text = lineBreaks.replaced(name, " ");
    std::erase_if(text, [](char c) { return c == '[' || c == ']'; });
    // Trimmed before the cut so that leading blanks do not use up the 24, and again after it
    // because the cut may leave a blank at the end.
    text = trimmedBlanks(Text::clipped(trimmedBlanks(text), 24, ""));
    if (text.empty()) return std::nullopt;
    return text;
}

std::string tidyMacName(const std::string& name) {
    static const Text::Pattern possessive("^.+?['’]s\\s+");
    static const Text::Pattern number("\\s*\\((\\d+)\\)$");
    static const Text::Pattern family("(?i)\\b(MacBook|Mac)\\s+(?=(mini|Air|Pro|Studio|Neo)\\b)");
    static const Text::Pattern mini("(?i)\\bmini\\b");
    // "Owner's Mac mini (3)" becomes "Mac mini 3" here, then "mini 3" without the family word, and
    // at last "Mini 3".
    std::string text = number.replaced(possessive.replaced(name, ""), " $1");
    std::string withoutFamily = family.replaced(text, "");
    if (withoutFamily != text) text = mini.replaced(withoutFamily, "Mini");
    return cleanName(text).value_or("Mac");
}

std::string connectorName() {
    // A stored name that cleans to nothing, such as "[]", is passed over like an absent one.
    if (std::optional<std::string> stored = loadSettings().name)
        if (std::optional<std::string> clean = cleanName(*stored)) return *clean;
    return tidyMacName(RemoteIdentity::deviceName());
}

bool Approval::isKnownDestination() const {
    // The assistant service's own web application.
    for (const char* own : {serviceDomain, "claude.com"})
        if (redirect == own) return true;
    // Takes the port off: "localhost:8080" is compared as "localhost" and "[::1]:8080" as "[::1]".
    // Brackets are handled first because the address inside them has colons of its own.
    std::string host = redirect;
    if (!host.empty() && host.front() == '[' && host.find(']') != std::string::npos) {
        host = host.substr(0, host.find(']') + 1);
    } else if (host.find(':') != std::string::npos) {
        host = host.substr(0, host.find(':'));
    }
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace ClaudeRemote
