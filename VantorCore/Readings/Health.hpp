#pragma once
// One number from 0 to 100 for how well the machine is doing right now, with the
// deductions that took points off a perfect 100, each explained in three languages.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/LongCPUWatch.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"
#include "VantorCore/Readings/ZombieReport.hpp"

#include <optional>
#include <string>
#include <vector>

struct Health {
    struct Deduction {
        int points = 0;  // at least 1
        std::string reason;
        std::string reasonRu;
        std::optional<std::string> reasonHe;  // logical order

        friend bool operator==(const Deduction&, const Deduction&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("points", self.points)("reason", self.reason)("reasonRu", self.reasonRu)("reasonHe", self.reasonHe);
        }
    };

    int score = 100;                    // 100 minus all points, never below 0
    std::vector<Deduction> deductions;  // most points first; equal points keep rule order

    friend bool operator==(const Health&, const Health&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("score", self.score)("deductions", self.deductions);
    }

    // Scores one sample. Pure; never fails. `hung` is the number of processes hung in
    // the kernel. A figure that is not finite switches its rule off.
    static Health assess(const SystemMetrics& metrics, int hung, const std::optional<SensorReport>& sensors,
                         const std::optional<ZombieReport>& zombies, const std::vector<LongCPUProcess>& longCPU);
};
