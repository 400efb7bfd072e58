#include "Tavrin_Kelvane/Modules/CompanionBus.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

#include <atomic>
#include <iostream>

namespace CompanionBus {

void noBus() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::cerr << "tavrin-kelvane: no session bus; companion modules are neither heard nor told of changes\n";
}

bool modulesChanged() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        noBus();
        return false;
    }
    return bus.send(QDBusMessage::createSignal(path, modulesInterface, modulesMember));
}

}  // namespace CompanionBus
