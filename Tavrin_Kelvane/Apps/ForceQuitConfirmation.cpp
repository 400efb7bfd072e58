#include "Tavrin_Kelvane/Apps/ForceQuitConfirmation.hpp"

#include "Tavrin_Kelvane/Apps/ForceQuitAlertStandIn.hpp"

#include <QAbstractButton>
#include <QMessageBox>

#include <memory>

bool confirmForceQuit(const std::string& name) {
    std::unique_ptr<QMessageBox> alert = forceQuitAlert(name);
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
    alert->raise();
    alert->activateWindow();
    alert->exec();
    QAbstractButton* chosen = alert->clickedButton();
    return chosen && alert->buttonRole(chosen) == QMessageBox::DestructiveRole;
}
