#pragma once
// The footer under every page of the popover: how fresh the shown sample is and where it
// was taken (only once there is a sample), the button that opens the main window
// (Ctrl+O) and the one that quits.

#include "Platform/Clock.hpp"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;
namespace TavrinDesign {
class TavrinFreshness;
}

class PopoverFooter : public QWidget {
    Q_OBJECT

public:
    // `source`: this machine's name; `now`: a fixed clock for the note (none: the system's).
    PopoverFooter(QString source, std::function<Date()> now, QWidget* parent = nullptr);

    // Shows the note for a sample taken at `updated`, or none before the first sample.
    void setUpdated(std::optional<Date> updated);

    TavrinDesign::TavrinFreshness* freshness() const { return freshness_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* quitButton() const { return quit_; }

    // A sample older than this reads as out of date.
    static constexpr double staleAfter = 30;

Q_SIGNALS:
    void openRequested();
    void quitRequested();

private:
    void showNote();

    QString source_;
    std::function<Date()> now_;
    std::optional<Date> updated_;
    QVBoxLayout* layout_ = nullptr;
    TavrinDesign::TavrinFreshness* freshness_ = nullptr;  // none before the first sample
    QPushButton* open_ = nullptr;
    QPushButton* quit_ = nullptr;
    // Turns the note out of date when its sample gets too old while nothing new comes.
    QTimer staling_;
};
