/*
 * Sorts link text by its scheme, then by what exists on disk. linkTarget returns web and mail
 * addresses at once; file addresses pass through reportedFolder for the host check and decoding,
 * then through resolvePath, while other text goes to resolvePath directly. Both file routes end in
 * fileTarget, which chooses between opening and revealing. Whatever falls through gets a default
 * LinkTarget, whose action is Refuse.
 */
#include "TermCore/Text/TerminalLinks.hpp"

#include "TermCore/Text/PathResolution.hpp"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace TerminalText {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The unsigned parameter matters: std::tolower is undefined for the negative values that bytes
    // above 0x7F can have as char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The scheme of an address ("http" of "http://..."), lower-cased; empty when the text has
// none (letters, digits, "+", "-", "." before a colon, starting with a letter).
std::string schemeOf(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return {};
    for (char c : text.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    return lower(text.substr(0, colon));
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" needs two hex digits after it, so "%2" at the end or "%zz" rejects the whole text
        // and the stoi below cannot throw; "a%20b" gives "a b".
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

bool isProgram(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a program counts as a program.
    if (::stat(path.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return true;
    return lower(path).ends_with(".desktop");
}

LinkTarget fileTarget(const std::string& path) {
    if (isProgram(path)) return {LinkTarget::RevealFile, path};
    return {LinkTarget::OpenFile, path};
}

}  // namespace

std::optional<std::string> reportedFolder(std::string_view report, std::string_view localHost) {
    if (lower(report.substr(0, 7)) != "file://") return std::nullopt;
    std::string_view rest = report.substr(7);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string host = lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost" && host != lower(localHost)) return std::nullopt;
    auto path = unescaped(rest.substr(slash));
    // "%00" decodes to a NUL, and C calls such as stat would read only the part of the path before
    // it.
    if (!path || path->find('\0') != std::string::npos) return std::nullopt;
    return path;
}

LinkTarget linkTarget(std::string_view text, const std::optional<std::string>& cwd, std::string_view localHost) {
    std::string scheme = schemeOf(text);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return {LinkTarget::OpenAddress, std::string(text)};
    if (scheme == "file") {
        auto path = reportedFolder(text, localHost);
        if (!path) return {};
        // No folder is needed: the path from reportedFolder starts at a "/".
        auto found = resolvePath(*path, std::nullopt);
        if (!found) return {};
        return fileTarget(*found);
    }
    // "name.c:12" reads as a scheme too; a path is tried before the text is refused.
    if (auto found = resolvePath(text, cwd)) return fileTarget(*found);
    return {};
}

}  // namespace TerminalText
