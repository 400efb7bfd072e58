#pragma once
// Whether Claude Code and Claude Desktop on this machine are linked to `tavvan` and its MCP
// server, the switch that links or unlinks them, and the way to the devices that reach
// this machine from elsewhere. Asks for the link's state each time it is shown, and redraws
// whenever the monitor publishes it.

#include <QWidget>

class Monitor;
class QLabel;
class QProgressBar;
class QPushButton;

namespace SettingsSymbols {
class SymbolView;
}

class ConnectionsPane : public QWidget {
public:
    explicit ConnectionsPane(Monitor& monitor, QWidget* parent = nullptr);

    void redraw();

    QProgressBar* waiting() const { return waiting_; }
    SettingsSymbols::SymbolView* stateSymbol() const { return symbol_; }
    QLabel* stateTitle() const { return title_; }
    QPushButton* linkButton() const { return link_; }
    QLabel* desktopLine() const { return desktop_; }
    QPushButton* devicesButton() const { return devices_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Monitor& monitor_;
    QProgressBar* waiting_ = nullptr;
    QWidget* state_ = nullptr;
    SettingsSymbols::SymbolView* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* link_ = nullptr;
    QLabel* desktop_ = nullptr;
    QPushButton* devices_ = nullptr;
};
