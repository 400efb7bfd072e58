#pragma once
// The floating panel that shows the quit suggestion: a frameless tool window above
// other windows at the top right of the screen's free area, shown without taking the
// focus and moved by dragging its background. Made on the first show and kept; hiding
// orders it out. (Wayland compositors may place it themselves.)

#include "Tavrin_Kelvane/Suggestions/SuggestionView.hpp"

#include <QWidget>

#include <memory>

class SuggestionPanelController {
public:
    explicit SuggestionPanelController(SuggestionView::Source source);
    ~SuggestionPanelController();

    // Makes the panel on first use, sizes it to its content, places it and shows it
    // without activating the application.
    void show();
    // Takes the panel off the screen; it is kept for the next show.
    void orderOut();
    // The suggestion or the sample changed (see SuggestionView::follow).
    void follow(bool suggestionChanged);

    // The panel, once made.
    QWidget* panel() const { return panel_.get(); }
    SuggestionView* view() const { return view_; }

private:
    void place();

    SuggestionView::Source source_;
    std::unique_ptr<QWidget> panel_;
    SuggestionView* view_ = nullptr;
};
