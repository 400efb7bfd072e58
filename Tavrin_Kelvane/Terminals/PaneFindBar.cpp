/*
 * Builds the find bar and turns its buttons and keys into signals; it does no searching itself.
 * Whoever handles findRequested runs the search and reports back through setFound(), and whoever
 * handles closed() decides what becomes of the bar, since nothing here hides it.
 */
#include "Tavrin_Kelvane/Terminals/PaneFindBar.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

PaneFindBar::PaneFindBar(QWidget* parent) : QWidget(parent), field_(new QLineEdit(this)), notFound_(new QLabel(this)) {
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    field_->setPlaceholderText(QStringLiteral("Найти"));
    field_->setMinimumWidth(160);
    notFound_->setText(QStringLiteral("Не найдено"));
    // The label stays hidden until a search reports failure through setFound(false).
    notFound_->hide();
    auto* previous = new QToolButton(this);
    previous->setArrowType(Qt::UpArrow);
    previous->setToolTip(QStringLiteral("Предыдущее"));
    auto* next = new QToolButton(this);
    next->setArrowType(Qt::DownArrow);
    next->setToolTip(QStringLiteral("Следующее"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Закрыть"));
    row->addWidget(field_);
    row->addWidget(notFound_);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(close);
    // The field's text is read when the signal fires, so a request carries what is typed at that
    // moment.
    connect(field_, &QLineEdit::returnPressed, this, [this] { Q_EMIT findRequested(field_->text(), false); });
    connect(previous, &QToolButton::clicked, this, [this] { Q_EMIT findRequested(field_->text(), true); });
    connect(next, &QToolButton::clicked, this, [this] { Q_EMIT findRequested(field_->text(), false); });
    connect(close, &QToolButton::clicked, this, [this] { Q_EMIT closed(); });
}

void PaneFindBar::setFound(bool found) { notFound_->setVisible(!found); }

// Escape is consumed here and does not travel on to the parent; keys the bar has no use for go to
// the base class.
void PaneFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closed();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ShiftModifier)) {
        Q_EMIT findRequested(field_->text(), true);
        return;
    }
    QWidget::keyPressEvent(event);
}
