#pragma once
// Texts drawn whole: every shown label and button with a text is at least as tall as one
// line of its font needs (a wrapping label as its text needs at its width), so no line
// loses its lower half, and each one-line text as wide as its text (`narrowTexts`). Texts a
// widget paints itself are not seen here.

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

// The texts of `root` drawn lower than they need, each with its height and what it needs.
inline QStringList cutTexts(const QWidget& root) {
    QStringList cut;
    for (const QWidget* widget : root.findChildren<const QWidget*>()) {
        if (!widget->isVisibleTo(&root)) continue;
        QString text;
        int needs = 0;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            text = label->text();
            const QMargins margins = label->contentsMargins();
            needs = label->wordWrap() ? label->heightForWidth(label->width())
                                      : label->fontMetrics().height() + margins.top() + margins.bottom();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->text().isEmpty()) continue;
            text = button->text();
            needs = button->fontMetrics().height();
        } else {
            continue;
        }
        if (widget->height() < needs)
            cut << QStringLiteral("«%1»: %2 < %3").arg(text).arg(widget->height()).arg(needs);
    }
    return cut;
}

// The one-line texts of `root` drawn narrower than their text: each shown label that does
// not wrap and each button with a text, with its width and what it needs.
inline QStringList narrowTexts(const QWidget& root) {
    QStringList narrow;
    for (const QWidget* widget : root.findChildren<const QWidget*>()) {
        if (!widget->isVisibleTo(&root)) continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->wordWrap() || label->text().isEmpty()) continue;
            text = label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->text().isEmpty()) continue;
            text = button->text();
        } else {
            continue;
        }
        if (widget->width() < widget->sizeHint().width())
            narrow << QStringLiteral("«%1»: %2 < %3").arg(text).arg(widget->width()).arg(widget->sizeHint().width());
    }
    return narrow;
}
