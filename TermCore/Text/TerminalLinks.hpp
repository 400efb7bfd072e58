#pragma once
// What a terminal does with a link the owner opens and with the folder a program reports:
// web and mail addresses open, files open unless they could run, nothing else does.

#include <optional>
#include <string>
#include <string_view>

namespace TerminalText {

struct LinkTarget {
    enum Action { OpenAddress, OpenFile, RevealFile, Refuse };
    Action action = Refuse;
    std::string target;  // the address for OpenAddress, else the file's path
    bool operator==(const LinkTarget&) const = default;
};

// http, https and mailto addresses open as they are; a file:// address of this machine or
// a path (resolved against `cwd` as resolvePath does) opens when it names an existing
// file, which is only shown in the file manager when it is a program: executable by
// someone, or a desktop entry (".desktop"). Any other scheme, a file elsewhere or a
// missing file is refused.
LinkTarget linkTarget(std::string_view text, const std::optional<std::string>& cwd, std::string_view localHost);

// The folder of a current-folder report (OSC 7, "file://HOST/PATH" with percent escapes):
// its path when HOST is empty, "localhost" or `localHost`; nothing for another machine's
// folder or a report that is not a file address.
std::optional<std::string> reportedFolder(std::string_view report, std::string_view localHost);

}  // namespace TerminalText
