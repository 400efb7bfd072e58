/*
 * Keeps pasted texts in a move-to-front list and turns an entry into a short one-line title.
 */
#include "Tavrin_Kelvane/Terminals/TerminalPasteHistory.hpp"

#include <QList>

#include <algorithm>

void TerminalPasteHistory::add(const std::string& text) {
    std::erase(items_, text);
    items_.insert(items_.begin(), text);
    if (items_.size() > limit) items_.resize(limit);
}

QString TerminalPasteHistory::menuTitle(const std::string& entry) {
    QString title = QString::fromStdString(entry);
    title.replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
    // Characters, not UTF-16 units: a cut never splits a pair.
    QList<uint> points = title.toUcs4();
    // Cut after the replacement, so each line feed uses up three of the 80 characters.
    if (points.size() > titleLength) points.resize(titleLength);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.data()), points.size());
}
