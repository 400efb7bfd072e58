#pragma once
// A request from outside the monitor page to show one module's details card. Every
// request has an id of its own, so asking again for a module the owner has just closed
// opens it again.

#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"

#include <QUuid>

struct OverviewOpen {
    MonitorModule module = MonitorModule::cpu;
    QUuid id = QUuid::createUuid();

    friend bool operator==(const OverviewOpen&, const OverviewOpen&) = default;
};
