#pragma once
// The owner's terminal profiles, the colour schemes imported from files, which profile is
// the default and the schemes chosen most recently, kept in the application's settings
// document. Finds schemes by name among the built-in ones, the imported ones and the
// collection, and hands a changed profile to whoever shows it.
//
// A stored list that does not decode leaves the standard profile (or no imported scheme)
// in memory; before the next change overwrites it, its bytes are kept beside the settings
// document as "<key>.bad-<time>" (0600) and the action log says so.

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalProfile.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TerminalProfiles {
public:
    enum class Slot { always, dark, light };
    static std::optional<Slot> slotFromRaw(std::string_view raw);

    static constexpr std::size_t recentLimit = 8;
    static constexpr std::size_t largestSchemeFile = 1024 * 1024;

    // Loads the four lists from `defaults`; writes nothing. `dark` tells whether the
    // application shows the dark appearance now.
    TerminalProfiles(UserDefaults defaults, std::function<bool()> dark);

    const std::vector<TerminalProfile>& profiles() const { return profiles_; }
    const std::string& defaultID() const { return defaultID_; }
    const std::vector<TerminalScheme>& imported() const { return imported_; }
    const std::vector<std::string>& recent() const { return recent_; }

    // Each stores and writes at once; throws DefaultsError when the document cannot be
    // written (memory keeps the new value).
    void setProfiles(std::vector<TerminalProfile> profiles);
    void setImported(std::vector<TerminalScheme> schemes);
    void setDefaultID(std::string id);
    void setRecent(std::vector<std::string> names);

    // Run after every change of a list, and by update() for each profile it re-applies.
    std::function<void()> onChange;
    std::function<void(const TerminalProfile&)> reapply;

    const TerminalProfile& defaultProfile() const;
    // The profile with that id; the default one when the id is absent or unknown.
    const TerminalProfile& profile(const std::optional<std::string>& id) const;

    static const std::vector<TerminalScheme>& builtIn();
    static const std::vector<TerminalScheme>& collection();
    std::vector<TerminalScheme> allSchemes() const;
    // The scheme of a stored name (former names mapped); "Kelvane Dark" when none has it.
    TerminalScheme scheme(const std::string& name) const;
    // The scheme a pane shows: its own override, else by the appearance.
    std::string schemeNameFor(const TerminalProfile& profile, const std::optional<std::string>& paneOverride) const;

    void setScheme(const std::string& name, const std::optional<std::string>& profileID, std::optional<Slot> slot);
    void update(const TerminalProfile& profile);
    void noteRecent(const std::string& name);
    // A scheme file read into `imported` under the file's name without its last
    // extension; nothing when it cannot be read, is over 1 MiB or its format is unknown.
    std::optional<TerminalScheme> importScheme(const std::filesystem::path& file);

    bool isDarkAppearance() const { return dark_ && dark_(); }

private:
    void save();
    void keepUnreadable(const char* key, std::optional<std::string>& bytes);

    UserDefaults defaults_;
    std::function<bool()> dark_;
    std::vector<TerminalProfile> profiles_;
    std::string defaultID_;
    std::vector<TerminalScheme> imported_;
    std::vector<std::string> recent_;
    // The stored bytes of a list that did not decode, until they are kept aside.
    std::optional<std::string> unreadableProfiles_;
    std::optional<std::string> unreadableSchemes_;
};
