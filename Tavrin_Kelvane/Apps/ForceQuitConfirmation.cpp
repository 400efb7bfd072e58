/*
 * Shows the force-quit alert in front and blocks in its nested event loop until it closes, then
 * returns the owner's answer.
 */
#include "Tavrin_Kelvane/Apps/ForceQuitConfirmation.hpp"

#include "Tavrin_Kelvane/Windows/ForceQuitAlert.hpp"

#include <memory>

bool confirmForceQuit(const std::string& name) {
    std::unique_ptr<ForceQuitAlert> alert = forceQuitAlert(QString::fromStdString(name));
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
    alert->raise();
    alert->activateWindow();
    alert->exec();
    return alert->confirmed();
}
