#pragma once
// The suggestion panel's content: the shown quit suggestion with the load now, one row
// per app with its live figures and the owner's answer or the buttons to give one, and
// "Не сейчас". Empty while no suggestion is shown. It follows the monitor: every change
// of the suggestion or the sample redraws it (after the event that caused it, so a
// button may answer and be replaced).

#include "VantorCore/Store/QuitSuggestion.hpp"

#include <QWidget>

class Monitor;
class QVBoxLayout;

class SuggestionView : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 380;

    explicit SuggestionView(Monitor& monitor, QWidget* parent = nullptr);

    // Builds the content for the monitor's state now.
    void rebuild();

Q_SIGNALS:
    // The content was built again (its size may have changed).
    void rebuilt();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildLater();
    void rebuildWhenReleased();
    QWidget* row(const QuitSuggestion& suggestion, const QuitSuggestion::Item& item, QWidget* parent);

    Monitor& monitor_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    bool pending_ = false;
};
