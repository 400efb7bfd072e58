// The moved folders a documentation picture shows, in place of the look at the moves.
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

void Monitor::publishMovedAwayForRender(std::vector<Relocation::Record> records) {
    movedAway_ = std::move(records);
    Q_EMIT changed(Published::movedAway);
}
