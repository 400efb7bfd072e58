#pragma once
// One opening of the scheme browser: the search and the dark/light filter over every scheme
// the profile store knows, the selected scheme previewed on the panes of the window it was
// opened for, and where "Применить" writes it (a slot of a profile, or that window alone).
// Closing without applying puts every pane's own scheme back. Once applied or restored the
// opening does nothing more. On the GUI thread.

#include "TermCore/Schemes/SchemeFormat.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class Terminals;
class TerminalPane;
class TerminalWindowController;

class SchemeBrowserModel {
public:
    enum class Filter { all, dark, light };
    // Where "Применить" writes: a profile's slot, or (window) the window's panes alone.
    struct Choice {
        bool window = false;
        TerminalProfiles::Slot slot = TerminalProfiles::Slot::always;
        bool operator==(const Choice& o) const { return window == o.window && (window || slot == o.slot); }
    };

    // Works on `profileID` (the focused pane's profile, else the default, when none) and
    // previews on `controller`'s panes at once.
    SchemeBrowserModel(Terminals& terminals, TerminalWindowController* controller, std::optional<std::string> profileID,
                       std::optional<TerminalProfiles::Slot> slot);

    std::string query;
    Filter filter = Filter::all;
    std::optional<std::string> selection;
    Choice choice;

    const std::string& profileID() const { return profileID_; }
    bool hasWindow() const { return hasWindow_; }
    bool finished() const { return finished_; }
    std::string profileName() const;
    // The choices the picker offers, in order, with their titles.
    std::vector<std::pair<Choice, QString>> choices() const;

    std::vector<TerminalScheme> visibleSchemes() const;
    // Selects a scheme (none clears) and previews it.
    void select(std::optional<std::string> name);
    void preview();
    void apply();
    void restore();
    // Reads a scheme file into the store; on success the search and filter are cleared and
    // the new scheme is selected and previewed. False when the file is no scheme.
    bool importScheme(const std::filesystem::path& file);

    // The file name the save dialog proposes: the name and the format's extension (none
    // for Ghostty).
    static QString exportFileName(const TerminalScheme& scheme, SchemeFormat format);
    // Writes the scheme as a file of that format, atomically; false when it cannot.
    static bool exportScheme(const TerminalScheme& scheme, SchemeFormat format, const std::filesystem::path& file);

private:
    struct Pane {
        QPointer<QWidget> widget;  // gone when its window closed meanwhile
        TerminalPane* pane;
        std::optional<std::string> own;
    };
    void refresh(TerminalPane& pane);

    Terminals& terminals_;
    std::string profileID_;
    bool hasWindow_ = false;
    bool finished_ = false;
    std::vector<Pane> panes_;
};
