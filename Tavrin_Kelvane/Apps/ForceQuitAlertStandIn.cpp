/*
 * Builds a warning box that names the program and offers a destructive button and a cancel button,
 * and leaves showing it to the caller.
 */
#include "Tavrin_Kelvane/Apps/ForceQuitAlertStandIn.hpp"

#include <QPushButton>

// stand-in until merge
std::unique_ptr<QMessageBox> forceQuitAlert(const std::string& name) {
    auto alert = std::make_unique<QMessageBox>();
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QStringLiteral("Закрыть «%1» принудительно?").arg(QString::fromStdString(name)));
    alert->setInformativeText(QStringLiteral("Программа закроется сразу, несохранённые изменения пропадут."));
    QPushButton* force = alert->addButton(QStringLiteral("Закрыть принудительно"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Neither button is a default one, so Return presses nothing.
    for (QPushButton* button : {force, cancel}) {
        // Cleared as well as the default flag, since a dialog may treat a focused auto-default
        // button as its default.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    alert->setEscapeButton(cancel);
    return alert;
}
