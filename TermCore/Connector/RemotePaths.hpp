#pragma once
// Which paths the assistant's file tools may touch: absolute ones (or "~" ones) inside a
// folder the owner allowed, and never a place that holds secrets. A value is made for one
// tool call from the connector's settings and follows the disk at that moment.
//
// Allowed folders are matched with their exact letter case, as the file system names them;
// the secret places are matched in lower case. A path's existing part is resolved through
// its links before the test, so the rest below the allowed folder holds no link: the file
// tools then open it beneath the folder's descriptor without following any link, and a
// link that appears meanwhile is refused there.
//
// While the owner keeps commands off, changes also stay away from the places whose files
// start programs on their own (shell start files, git's folders, the desktop's autostart,
// the user's services): writing there would run commands after all.

#include "TermCore/Connector/ClaudeRemote.hpp"

#include <filesystem>
#include <string>
#include <vector>

class RemotePaths {
public:
    // A path refused; its text is what the assistant reads.
    struct Refusal : ClaudeRemote::ConnectorError {
        enum class Kind { relative, outside, secret, startsPrograms };
        Refusal(Kind kind, const std::string& given);
        Kind kind;
        std::string given;
    };

    // Where a path lies: its normalised form, the allowed folder holding it, and the rest
    // below that folder ("" for the folder itself).
    struct Place {
        std::string path;
        std::string folder;
        std::string rest;
    };

    // A change either changes the path itself (write, edit, a new folder, a move's source)
    // or brings a whole tree there (a move's target), which may hold any place below it.
    enum class Change { path, tree };

    // `folders` as stored in the settings ("~" allowed); `privateFolders` are this system's
    // own folders (data, settings, caches), denied like the remote folder; `commands`: the
    // owner lets the assistant run commands.
    RemotePaths(const std::vector<std::string>& folders, const std::filesystem::path& home,
                const std::filesystem::path& remoteFolder, const std::vector<std::filesystem::path>& privateFolders,
                bool commands = false);

    // For this user and `settings`: the remote folder, the data directory and the
    // TavrinVantor folders under the XDG data, settings and cache homes.
    static RemotePaths forSettings(const ClaudeRemote::Settings& settings);

    // Throws Refusal.
    Place resolve(const std::string& given) const;
    // resolve, and with commands off the refusal of a place that starts programs.
    Place resolveForChange(const std::string& given, Change change = Change::path) const;
    bool isDenied(const std::string& path) const;
    // True while commands are off and a change of the normalised `path` could start a
    // program on its own.
    bool refusesChange(const std::string& path, Change change) const;
    // "~" expanded, "." and ".." resolved in the text, the longest existing part resolved
    // through its links (realpath), the missing rest kept.
    std::string normalize(const std::string& path) const;

    const std::vector<std::string>& folders() const { return folders_; }
    const std::vector<std::string>& denyDirs() const { return denyDirs_; }
    const std::string& home() const { return home_; }

private:
    std::string expandTilde(const std::string& path) const;
    std::vector<std::string> folders_;
    std::vector<std::string> denyDirs_;
    // In lower case, like denyDirs_; empty while commands are on.
    std::vector<std::string> startingPlaces_;
    std::string home_;
};
