#pragma once
// The first-run tour: three steps, 460 wide, shown over the main window. Step one explains
// the menu-bar item; step two offers the Claude Code link and the overload guard's switch;
// step three points to Ctrl+K and Ctrl+, and offers starting at login. "Пропустить" on any
// step and "Готово" on the last store "firstRunTourDone" and call `close`. The last button
// is the default one: Return presses it wherever the focus is in the tour.

#include <QWidget>

#include <functional>

class CheckRow;
class QKeyEvent;
class LinkButton;
class Monitor;
class QLabel;
class QPushButton;

namespace SettingsSymbols {
class SymbolView;
}

class FirstRunTour : public QWidget {
public:
    static constexpr int width = 460;

    FirstRunTour(Monitor& monitor, std::function<void()> close, QWidget* parent = nullptr);

    int step() const { return step_; }
    void finish();

    QLabel* counter() const { return counter_; }
    QLabel* title() const { return title_; }
    LinkButton* skipButton() const { return skip_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* connectButton() const { return connect_; }
    QLabel* connectedLine() const { return connected_; }
    CheckRow* guardBox() const { return guard_; }
    CheckRow* loginBox() const { return login_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showStep(int step);
    void redrawLink();

    Monitor& monitor_;
    std::function<void()> close_;
    int step_ = 0;
    QLabel* counter_ = nullptr;
    SettingsSymbols::SymbolView* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QWidget* aiControls_ = nullptr;
    QWidget* connectedRow_ = nullptr;
    QLabel* connected_ = nullptr;
    QPushButton* connect_ = nullptr;
    CheckRow* guard_ = nullptr;
    CheckRow* login_ = nullptr;
    LinkButton* skip_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
};
