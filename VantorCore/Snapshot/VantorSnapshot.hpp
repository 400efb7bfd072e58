#pragma once
// One sample of the whole machine: system figures, the load assessment, the busiest
// processes and apps, the AI tasks, sensors, health and the findings about zombie and
// long-running processes, and the slow extras. Written as status.json.

#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Readings/Health.hpp"
#include "VantorCore/Readings/LongCPUWatch.hpp"
#include "VantorCore/Readings/MonitorExtras.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"
#include "VantorCore/Readings/ZombieReport.hpp"

#include <optional>
#include <vector>

struct VantorSnapshot {
    SystemMetrics metrics;               // its timestamp is the snapshot's time
    Assessment assessment;
    std::vector<ProcessSample> processes;  // the busiest, in impact order, at most 40
    std::vector<AppGroup> apps;          // the shown app groups, in app order, at most 60
    std::vector<ProcessSample> aiTasks;  // in impact order, at most 40
    std::optional<SensorReport> sensors;
    std::optional<Health> health;
    std::optional<ZombieReport> zombies;
    std::optional<std::vector<LongCPUProcess>> longCPU;
    std::optional<MonitorExtras> extras;  // added by the application before it saves

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("metrics", self.metrics)("assessment", self.assessment)("processes", self.processes)("apps", self.apps)(
            "aiTasks", self.aiTasks)("sensors", self.sensors)("health", self.health)("zombies", self.zombies)(
            "longCPU", self.longCPU)("extras", self.extras);
    }
};
