#pragma once
// The main window's terminal section: "Новый терминал", the multiplexer's new-terminal
// menu while its client is installed, and the way to the terminal settings; then the
// sessions that run on the session host without a window of this application (a
// multiplexer terminal's own session left out), each with "Открыть"; then the
// multiplexer's terminals, to watch or to work in. Coming on screen it asks a running
// host for its list; it never starts the host.

#include <QScrollArea>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QuilloModel;
class SettingsGroup;
class TerminalServices;

class TerminalHubView : public QScrollArea {
public:
    static constexpr int contentWidth = 680;
    static constexpr const char* emptyText =
        "Сейчас нет. Сессия остаётся работать в фоне, когда окно закрывают с «Оставить в фоне» или её запускают с "
        "iPhone.";

    // Without terminal services (none made in this process) the lists stay empty and
    // "Новый терминал" does nothing.
    TerminalHubView(TerminalServices* services, QuilloModel& quillo, QWidget* parent = nullptr);

    // Asks a running host for its sessions.
    void refreshSessions();

    QPushButton* newButton() const { return new_; }
    QPushButton* quilloMenu() const { return quilloMenu_; }
    // The rows' texts, in order, and their "Открыть" buttons.
    QStringList backgroundRows() const;
    const std::vector<QPushButton*>& openButtons() const { return openButtons_; }
    QLabel* emptyLine() const { return empty_; }
    SettingsGroup* quilloGroup() const { return quilloGroup_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    TerminalServices* services_;
    QuilloModel& quillo_;
    QWidget* page_ = nullptr;
    QVBoxLayout* lists_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* quilloMenu_ = nullptr;
    QLabel* empty_ = nullptr;
    SettingsGroup* quilloGroup_ = nullptr;
    std::vector<QPushButton*> openButtons_;
    std::vector<QLabel*> rowTitles_;
};
