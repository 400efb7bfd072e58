/*
 * Decides from the text of a command alone whether it has to run on this machine. The arguments
 * are joined and lowered, then tested for an xcodebuild archive or export and after that for the
 * release markers; the first match supplies the reason.
 */
#include "VantorCore/Queue/RemoteRun.hpp"

#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Text/Lowered.hpp"

#include <array>
#include <string_view>

namespace RemoteRun {

namespace {

// Tested in this order; plain substrings of the command text. "security " keeps its
// space so that securityd does not count.
constexpr std::array<std::string_view, 21> releaseMarkers{
    "codesign",   "productbuild",  "pkgbuild",       "notarytool",        "altool",          "stapler",
    "security ",  "devicectl",     "ios-deploy",     "gh release",        "git push",        "wrangler deploy",
    "npm publish", "twine upload", "fastlane",       "asc.py",            "release-ios.sh",  "release-module.sh",
    "build-app.sh", "install.sh",  "upload-dmgs"};

// Where a shell line is cut into words for the archive test: quotes separate words too.
constexpr std::string_view separators = " \t\n;'\"";

// Compares whole words, so "-archivepath" does not count as "archive". Separators in a row yield
// empty words, which match nothing.
bool hasWord(std::string_view text, std::string_view word) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of(separators, at);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(at, end - at) == word) return true;
        at = end + 1;
    }
    return false;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // The second search cannot fail, because a non-blank character was already found.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::optional<std::string> refusal(const std::vector<std::string>& command) {
    // Lowering means that markers must be written in lower case. The added space lets "security "
    // match when it is the last word.
    std::string text = Text::lowered(Text::joined(command, " ")) + " ";
    if (text.find("xcodebuild") != std::string::npos) {
        if (text.find("-exportarchive") != std::string::npos) return "xcodebuild -exportArchive is a release step";
        if (hasWord(text, "archive")) return "xcodebuild archive is a release step";
    }
    for (std::string_view marker : releaseMarkers) {
        // Joining lets "git push" match across two arguments. As a substring test it also keeps
        // "my-install.sh" here.
        if (text.find(marker) != std::string::npos)
            return "\"" + std::string(trimmed(marker)) + "\" is a release, signing or install step";
    }
    return std::nullopt;
}

}  // namespace RemoteRun
