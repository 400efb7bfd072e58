// The shell command attaching to a multiplexer terminal, recognising it again, and the
// rules for terminal addresses and agent names.

#include "SessionCore/Quillo/QuilloSource.hpp"
#include "VantorCore/Quillo/QuilloDisplay.hpp"
#include "VantorCore/Text/Graphemes.hpp"

namespace quilloAttachFile {
namespace {

std::string singleQuoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped
            // quote added and the quoting opened again: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string_view withoutQuotes(std::string_view word) {
    while (!word.empty() && word.front() == '\'') word.remove_prefix(1);
    while (!word.empty() && word.back() == '\'') word.remove_suffix(1);
    return word;
}

// "/usr/bin/qc/" gives "qc"; a path of only slashes gives "/".
std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// Letters, marks, digits, ".", "_" and "-", not starting with "-".
bool isNamePiece(std::string_view piece) { return !piece.empty() && piece.front() != '-' && Quillo::isNameText(piece); }

}  // namespace
}  // namespace quilloAttachFile

std::optional<std::string> QuilloSource::attachCommand(const std::string& address, bool observe,
                                                       const std::optional<std::string>& clientPath) {
    using namespace quilloAttachFile;
    // The address is checked before use, and since a valid one never starts with "-", it cannot be
    // read as an option.
    if (!clientPath || !isValidAddress(address)) return std::nullopt;
    return singleQuoted(*clientPath) + " attach --history " + std::to_string(historyLines) + " " + (observe ? "--observe " : "") +
           singleQuoted(address);
}

std::optional<std::string> QuilloSource::addressFromAttachCommand(const std::optional<std::string>& command) {
    using namespace quilloAttachFile;
    if (!command) return std::nullopt;
    // The words are views into the command's text, so the result is copied into a string of its
    // own at the end.
    std::vector<std::string_view> words;
    std::string_view rest = *command;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        if (!word.empty()) words.push_back(withoutQuotes(word));
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    const auto attach = std::find(words.begin(), words.end(), "attach");
    // Only the word right before "attach" is examined, so a quoted client path with spaces still
    // works: '/opt/My Tools/qc' splits in two, and "Tools/qc" ends in "qc". The test against
    // begin() must precede the step back.
    if (attach == words.end() || attach == words.begin() || lastComponent(*(attach - 1)) != "qc") return std::nullopt;
    const std::string_view last = words.back();
    // If "attach" is itself the last word, no address follows it.
    if (last == "attach" || last.starts_with('-') || !isValidAddress(last)) return std::nullopt;
    return std::string(last);
}

std::optional<std::string> QuilloSource::inputLabel(const std::optional<std::string>& command, std::string_view input) {
    // Only input holding a line break gets a label; this cheap test spares taking the command
    // apart for everything else.
    if (input.find_first_of("\r\n") == std::string_view::npos) return std::nullopt;
    const std::optional<std::string> address = addressFromAttachCommand(command);
    if (!address) return std::nullopt;
    return "quillo " + *address;
}

bool QuilloSource::isValidAddress(std::string_view address) {
    using namespace quilloAttachFile;
    // The length counts grapheme clusters, not bytes, so a letter with combining marks counts
    // once.
    if (address.empty() || Text::clusters(address).size() > 128) return false;
    const std::size_t slash = address.find('/');
    if (slash == std::string_view::npos) return isNamePiece(address);
    const std::string_view second = address.substr(slash + 1);
    // At most one slash, with a valid piece on either side: "a/b" passes, "a/b/c" and "a/" do not.
    return second.find('/') == std::string_view::npos && isNamePiece(address.substr(0, slash)) && isNamePiece(second);
}

bool QuilloSource::isValidAgentName(std::string_view name) {
    using namespace quilloAttachFile;
    // Stricter than an address: at most 64 clusters and a single piece, so no slash.
    return !name.empty() && Text::clusters(name).size() <= 64 && isNamePiece(name);
}
