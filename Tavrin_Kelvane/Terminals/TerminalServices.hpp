#pragma once
// The terminal windows as the rest of the application reaches them: the profile store and
// the session-host client made once, a new window with a fresh session, a window attached
// to an existing session, and the launch flags that ask for either.

#include "Tavrin_Kelvane/Entry/LaunchFlags.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalHotkey.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class TerminalSchemeWindow;

class TerminalServices : public QObject {
    Q_OBJECT
public:
    // The first one made while it lives (the application's), else none.
    static TerminalServices* shared();

    // `tool` starts the host; without one no host is started.
    explicit TerminalServices(std::optional<std::filesystem::path> tool);
    ~TerminalServices() override;

    Terminals& terminals() { return *terminals_; }
    TerminalHotkey& hotkey() { return *hotkey_; }
    TerminalProfiles& profiles() { return *profiles_; }
    // The scheme browser of these windows.
    TerminalSchemeWindow& schemeWindow() { return *schemes_; }

    // A new window with a session of the default profile, shown; nothing when the host
    // cannot start (after its alert).
    TerminalWindowController* openNewTerminalWindow();
    // A new window attached to `session`, shown.
    TerminalWindowController* openSessionWindow(const std::string& session);
    // `--attach-terminal ID`: opens the window only when a running host lists that session;
    // never starts a host.
    void attachWhenListed(const std::string& session);
    // `--new-terminal` or `--attach-terminal ID`.
    void run(const LaunchFlags::Deferred& flag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TerminalProfiles> profiles_;
    std::unique_ptr<Terminals> terminals_;
    std::unique_ptr<TerminalHotkey> hotkey_;
    std::unique_ptr<TerminalSchemeWindow> schemes_;
};
