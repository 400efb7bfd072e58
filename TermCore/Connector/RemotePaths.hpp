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
// The home's program settings and data (its dot files and folders, the applications' own
// homes under ~/snap) hold keys and passwords under names no list can know: the file tools
// touch them only where the owner allowed such a place itself (~/.config/foo, say).
//
// While the owner keeps commands off, changes also stay away from the places whose files
// start programs on their own: the home's dot files and folders, ~/.config, ~/.local and
// ~/bin, the folders on PATH, and git's folders anywhere. Writing there would run commands
// after all. An allowed place itself stays the owner's choice, except git's folders.
// Programs (files with an execute bit) change, appear or leave only inside a folder the
// owner allowed by name: the owner's shell may put any folder of the home on its PATH, so
// the home allowed whole counts for them no more than for its dot files and folders.
// The folders of installed packages (PackageFolders) change only there too: their files run
// at the next import or activation without the owner seeing it in a diff. A move brings
// none along unseen: the tools name no folder after them and write no pyvenv.cfg, so what a
// moved tree holds of them was the owner's already.
//
// A regular file with more names than one is the same file under each: one of the home's
// program settings and data under another name is judged as that place.

#include "TermCore/Connector/ClaudeRemote.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

class LinkedStores;

class RemotePaths {
public:
    // A path refused; its text is what the assistant reads.
    struct Refusal : ClaudeRemote::ConnectorError {
        enum class Kind { relative, outside, secret, startsPrograms, programData, program, packages };
        Refusal(Kind kind, const std::string& given);
        Kind kind;
        std::string given;
    };

    // Where a path lies: its normalised form, the innermost allowed folder holding it, and
    // the rest below that folder ("" for the folder itself).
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
    // owner lets the assistant run commands; `searchPath`: the owner's PATH.
    RemotePaths(const std::vector<std::string>& folders, const std::filesystem::path& home,
                const std::filesystem::path& remoteFolder, const std::vector<std::filesystem::path>& privateFolders,
                bool commands = false, std::string_view searchPath = {});

    // For this user and `settings`: the remote folder, the data directory and the
    // TavrinVantor folders under the XDG data, settings and cache homes.
    static RemotePaths forSettings(const ClaudeRemote::Settings& settings);

    // Throws Refusal.
    Place resolve(const std::string& given) const;
    // resolve, and with commands off the refusal of a place that starts programs, which
    // comes before that of the program data.
    Place resolveForChange(const std::string& given, Change change = Change::path) const;
    // Why the file tools must not touch the normalised `path` (secret or programData); none
    // when they may. `st`, the item's own status, judges a regular file with more names
    // than one as the place its other name is in, too.
    std::optional<Refusal::Kind> denial(const std::string& path, const struct stat* st = nullptr) const;
    bool isDenied(const std::string& path, const struct stat* st = nullptr) const;
    // Why, while commands are off, a change of the normalised `path` is refused: it could
    // start a program on its own (startsPrograms), or outside every folder allowed by name
    // it lies in a folder of installed packages (packages) or it is or brings a program
    // (`program` says so, asked only then: program). None when it may change.
    std::optional<Refusal::Kind> changeRefusal(const std::string& path, Change change,
                                               const std::function<bool()>& program = {}) const;
    // "~" expanded, "." and ".." resolved in the text, the longest existing part resolved
    // through its links (realpath), the missing rest kept.
    std::string normalize(const std::string& path) const;

    const std::vector<std::string>& folders() const { return folders_; }
    const std::vector<std::string>& denyDirs() const { return denyDirs_; }
    const std::string& home() const { return home_; }

private:
    std::string expandTilde(const std::string& path) const;
    // Where `given` lies; throws the refusals relative and outside, in that order.
    Place locate(const std::string& given) const;
    // The dot entry of the home folder holding `lowered`, "" when none does.
    std::string dotEntryOf(const std::string& lowered) const;
    // True when an allowed folder at or below `place` holds `path`.
    bool allowedWithin(const std::string& path, const std::string& place) const;
    // True when a folder the owner allowed by name (neither the home nor one holding it)
    // holds `path`.
    bool allowedByName(const std::string& path) const;
    bool startsPrograms(const std::string& path, Change change) const;
    // Adds where the links in `folder` lead to `places` (lowered) and `targets`, when an
    // allowed folder meets it.
    void addLinkTargets(std::vector<std::string>& places, std::vector<std::string>& targets, const std::string& folder,
                        bool dotsOnly) const;

    std::vector<std::string> folders_;
    // folders_ in lower case; the places below are in lower case too, like denyDirs_.
    std::vector<std::string> foldersLowered_;
    std::vector<std::string> denyDirs_;
    std::string realHome_;     // normalised
    std::string homeLowered_;  // normalised; "" when the home is the root
    std::string snapLowered_;
    // Where the links among the home's dot entries, and in ~/.config and ~/.local/share, lead.
    std::vector<std::string> linkedPlaces_;
    // While commands are off: whole trees, and folders whose own entries are refused.
    bool changesRefused_ = false;
    std::vector<std::string> changePlaces_;
    std::vector<std::string> searchFolders_;
    std::string home_;
    // The refused places' files with other names, shared by the copies of this value.
    std::shared_ptr<LinkedStores> linkedStores_;
};
