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

#include "TermCore/Connector/ClaudeRemote.hpp"

#include <filesystem>
#include <string>
#include <vector>

class RemotePaths {
public:
    // A path refused; its text is what the assistant reads.
    struct Refusal : ClaudeRemote::ConnectorError {
        enum class Kind { relative, outside, secret };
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

    // `folders` as stored in the settings ("~" allowed); `privateFolders` are this system's
    // own folders (data, settings, caches), denied like the remote folder.
    RemotePaths(const std::vector<std::string>& folders, const std::filesystem::path& home,
                const std::filesystem::path& remoteFolder, const std::vector<std::filesystem::path>& privateFolders);

    // For this user and `settings`: the remote folder, the data directory and the
    // TavrinVantor folders under the XDG data, settings and cache homes.
    static RemotePaths forSettings(const ClaudeRemote::Settings& settings);

    // Throws Refusal.
    Place resolve(const std::string& given) const;
    bool isDenied(const std::string& path) const;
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
    std::string home_;
};
