#pragma once
// The load page's banner for an app the owner asked to quit that is still running: what
// may hold it, "Закрыть принудительно" (kills it at once, without asking again) and
// "Оставить" (drops the banner).

#include "Tavrin_Kelvane/Suggestions/IgnoredQuit.hpp"

#include <QWidget>

class AppQuits;
class QPushButton;
namespace QueueWidgets {
class LineText;
}

class IgnoredQuitBanner : public QWidget {
public:
    IgnoredQuitBanner(AppQuits& quits, QWidget* parent = nullptr);

    // Draws the app; the buttons act on whatever app the monitor holds when pressed.
    void setQuit(const IgnoredQuit& quit);

    QPushButton* forceButton() const { return force_; }
    QPushButton* keepButton() const { return keep_; }
    QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QueueWidgets::LineText* title_ = nullptr;
    QPushButton* force_ = nullptr;
    QPushButton* keep_ = nullptr;
};
