#pragma once
// What one admission pass decides, and the free room of the machine it weighs. Both
// are held in memory only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Admission {
    // A ticket to send to a paired machine.
    struct Remote {
        std::string id;
        std::string runner;
        bool operator==(const Remote&) const = default;
    };
    // The ticket held back, with why (a WaitReason value) and the count that goes with it.
    struct Blocked {
        std::string id;
        std::string reason;
        std::optional<std::int64_t> count;
        bool operator==(const Blocked&) const = default;
    };

    std::vector<std::string> local;  // tickets that may run here now
    std::vector<Remote> remote;
    std::optional<Blocked> blocked;

    bool operator==(const Admission&) const = default;
};

struct Capacity {
    double cores = 0;        // free cores
    double memoryBytes = 0;  // free memory in bytes

    bool operator==(const Capacity&) const = default;

    // The capacity of an assessment's free cores and free memory; absent when either is.
    static std::optional<Capacity> of(std::optional<double> freeCores, std::optional<double> freeMemoryBytes) {
        if (!freeCores || !freeMemoryBytes) return std::nullopt;
        return Capacity{*freeCores, *freeMemoryBytes};
    }
};
