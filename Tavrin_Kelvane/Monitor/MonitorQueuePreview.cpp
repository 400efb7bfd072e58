// The simulators a preview monitor shows in the queue's pictures.
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

void Monitor::previewSimulators(std::optional<SimHealth> health, std::vector<SimLedger::Device> devices) {
    if (health != simHealth_) {
        simHealth_ = std::move(health);
        Q_EMIT changed(Published::simHealth);
    }
    if (devices != simulators_) {
        simulators_ = std::move(devices);
        Q_EMIT changed(Published::simulators);
    }
}
