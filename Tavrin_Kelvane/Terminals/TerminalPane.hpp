#pragma once
// What the session-host client and the window controller need of one terminal pane: the
// session it shows and the four things its emulator does for them (take output, take a
// text as if it were output, tell its size in cells, start afresh), the profile it wears
// and the refresh after a title change. The fields are the pane view's own, seen through
// references.

#include "Tavrin_Kelvane/Terminals/TerminalProfile.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QWidget;
class TerminalWindowController;

class TerminalPane {
public:
    TerminalPane(std::optional<std::string>& session, std::optional<std::string>& profileID,
                 std::optional<std::string>& cwd, std::optional<std::string>& schemeOverride, std::string& hostTitle)
        : session(session), profileID(profileID), cwd(cwd), schemeOverride(schemeOverride), hostTitle(hostTitle) {}
    virtual ~TerminalPane() = default;
    TerminalPane(const TerminalPane&) = delete;
    TerminalPane& operator=(const TerminalPane&) = delete;

    std::optional<std::string>& session;
    std::optional<std::string>& profileID;
    std::optional<std::string>& cwd;
    std::optional<std::string>& schemeOverride;
    std::string& hostTitle;
    // The window the pane sits in; none until a controller takes it and after it left.
    TerminalWindowController* controller = nullptr;
    // Asked the host to attach and not yet told it is attached: the session's output before
    // that answer belongs to the panes attached already (a pane detached just before may
    // still be sent some), and this pane's screen starts with the replay that follows it.
    bool awaitingAttach = false;

    // The pane's widget, which answers of() with this pane.
    virtual QWidget* widget() = 0;
    virtual void feedOutput(std::string_view bytes) = 0;
    virtual void feedText(std::string_view text) = 0;
    // Columns and rows.
    virtual std::pair<int, int> cells() const = 0;
    virtual void resetTerminal() = 0;
    virtual void apply(const TerminalProfile& profile, const TerminalScheme& scheme) = 0;
    // The pane's title refresh: window title when focused, frame header, badge.
    virtual void titleChanged() = 0;
    virtual void invalidateAccessibility() {}
    // The next `bytes` of output replay the session's screen at an attach: shown, not acted on.
    virtual void replayFollows(std::size_t /*bytes*/) {}
    // The scheme's background and text colours, as the pane paints them.
    virtual Rgb backgroundColor() const = 0;
    virtual Rgb foregroundColor() const = 0;

    // The pane a widget is; none for any other widget.
    static TerminalPane* of(const QWidget* widget);

protected:
    // Makes of() find this pane from its widget.
    void registerWidget(QWidget* widget);
};
