#include "Tavrin_Kelvane/Windows/ForceQuitAlert.hpp"

#include <QKeyEvent>
#include <QPushButton>

ForceQuitAlert::ForceQuitAlert(const QString& name, QWidget* parent) : QMessageBox(parent) {
    setIcon(QMessageBox::Warning);
    setWindowTitle(QStringLiteral("Tavrin Kelvane"));
    setText(QStringLiteral("Закрыть «%1» принудительно?").arg(name));
    setInformativeText(QStringLiteral("Программа закроется сразу, несохранённые изменения пропадут."));
    setTextFormat(Qt::PlainText);
    force_ = addButton(QStringLiteral("Закрыть принудительно"), QMessageBox::DestructiveRole);
    cancel_ = addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    setEscapeButton(cancel_);
    withoutDefault();
}

void ForceQuitAlert::withoutDefault() {
    // The message box and the dialog pick a default button on their own unless every
    // button refuses to be one.
    for (QAbstractButton* button : buttons()) {
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }
}

void ForceQuitAlert::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    withoutDefault();
    cancel_->setFocus();  // a stray Space cancels too
}

void ForceQuitAlert::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // never confirms, never cancels
        return;
    }
    QMessageBox::keyPressEvent(event);
}

std::unique_ptr<ForceQuitAlert> forceQuitAlert(const QString& name) { return std::make_unique<ForceQuitAlert>(name); }
