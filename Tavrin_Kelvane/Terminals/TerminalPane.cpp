/*
 * Links a widget to its pane through a dynamic property holding the pane's plain address; a widget
 * never registered yields null.
 */
#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kPaneProperty = "terminalPane";
}

TerminalPane* TerminalPane::of(const QWidget* widget) {
    if (!widget) return nullptr;
    return static_cast<TerminalPane*>(widget->property(kPaneProperty).value<void*>());
}

void TerminalPane::registerWidget(QWidget* widget) {
    // Converted from TerminalPane*, the same type of() casts back to; a derived pointer stored
    // instead could come back as a wrong address.
    widget->setProperty(kPaneProperty, QVariant::fromValue(static_cast<void*>(this)));
}
