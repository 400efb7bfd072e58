#pragma once
// A pane view as the session-host client and the window controller see it: its output,
// size and look go through the view; what the view types and its size go to the host
// through the client. Owned by its view.

#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"

#include <QObject>

class HostTerminalView;
class Terminals;
struct PaneLook;

class SessionPane : public QObject, public TerminalPane {
    Q_OBJECT
public:
    // A new view with its pane; the view owns the pane.
    static SessionPane* make(Terminals& terminals);
    SessionPane(HostTerminalView* view, Terminals& terminals);

    HostTerminalView* view() const { return view_; }

    QWidget* widget() override;
    void feedOutput(std::string_view bytes) override;
    void feedText(std::string_view text) override;
    std::pair<int, int> cells() const override;
    void resetTerminal() override;
    void apply(const TerminalProfile& profile, const TerminalScheme& scheme) override;
    void titleChanged() override;
    void invalidateAccessibility() override;
    Rgb backgroundColor() const override;
    Rgb foregroundColor() const override;

    // The look of a profile and a scheme.
    static PaneLook lookOf(const TerminalProfile& profile, const TerminalScheme& scheme);

private:
    HostTerminalView* view_;
    Terminals& terminals_;
};
