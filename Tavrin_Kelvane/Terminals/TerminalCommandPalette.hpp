#pragma once
// The terminal windows' command palette: a frameless window on top of the others in which
// a few typed letters find any terminal command: the menu commands, a new window per
// profile, the detached sessions, the outside multiplexer's terminals and agents, and
// every colour scheme. Ranked by the shared fuzzy match and by use, which is kept under
// `terminalPaletteUsage`. It acts on the terminal window that was current when it opened,
// and closes on Escape, on running a command and when it stops being active.

#include "Tavrin_Kelvane/Palette/PaletteCommand.hpp"
#include "VantorCore/Palette/CommandPalette.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class PaletteView;
class QWidget;
class TerminalTabWindow;
class Terminals;

class TerminalCommandPalette : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view usageKey = "terminalPaletteUsage";

    explicit TerminalCommandPalette(Terminals& terminals);
    ~TerminalCommandPalette() override;

    // Opens the palette afresh (an open one starts over) over the current terminal window.
    void show();
    // The commands, fixed ones first, for the window current now.
    std::vector<PaletteCommand> commands();
    CommandPalette::UsageMap loadUsage() const;
    // Counts the use, closes, gives the window back its focus and runs the command on the
    // next turn of the event loop.
    void run(const PaletteCommand& command);
    void closePanel();

    // The open palette's window and view; none while closed.
    QWidget* panel() const;
    PaletteView* view() const;

    // The time uses are counted at; the clock's by default.
    std::function<Date()> now;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Terminals& terminals_;
    QPointer<TerminalTabWindow> target_;
    std::unique_ptr<QWidget> panel_;
    PaletteView* view_ = nullptr;
};
