#pragma once
// The suggestion panel's content: the shown quit suggestion with the load now, one row
// per app with its live figures and the owner's answer or the buttons to give one, and
// "Не сейчас". Empty while no suggestion is shown. It is told of every change of the
// suggestion or the sample (`follow`) and then redraws (after the event that caused it,
// so a button may answer and be replaced).

#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Store/QuitSuggestion.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QuitSuggestions;
class QVBoxLayout;

class SuggestionView : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 380;

    // What the view shows and answers through.
    struct Source {
        // The shown suggestion and the owner's answers.
        std::function<QuitSuggestions&()> suggestions;
        // The latest sample, for the load now and the apps' live figures.
        std::function<const std::optional<VantorSnapshot>&()> snapshot;
    };

    explicit SuggestionView(Source source, QWidget* parent = nullptr);

    // Builds the content for the state now.
    void rebuild();
    // The suggestion (`suggestionChanged`) or the sample changed: redraws soon, for a new
    // sample only while a suggestion is shown.
    void follow(bool suggestionChanged);

Q_SIGNALS:
    // The content was built again (its size may have changed).
    void rebuilt();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildLater();
    void rebuildWhenReleased();
    QWidget* row(const QuitSuggestion& suggestion, const QuitSuggestion::Item& item, QWidget* parent);

    Source source_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    bool pending_ = false;
};
