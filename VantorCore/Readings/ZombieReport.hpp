#pragma once
// The processes that exited but were never reaped by their parent, and the parents that
// hold the most of them.

#include "Platform/ProcFs.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ZombieReport {
    struct Parent {
        std::int32_t pid = 0;
        // The parent's short command name, or "?" when it is not in the table.
        std::string name;
        int count = 0;

        friend bool operator==(const Parent&, const Parent&) = default;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("pid", self.pid)("name", self.name)("count", self.count);
        }
    };

    // Zombies in the whole process table.
    int count = 0;
    // At most three parents, the one with the most zombie children first.
    std::vector<Parent> parents;

    friend bool operator==(const ZombieReport&, const ZombieReport&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("count", self.count)("parents", self.parents);
    }

    // Reads the process table; a table that cannot be read gives an empty report.
    static ZombieReport read();
    static ZombieReport read(const std::filesystem::path& procRoot);

    // The report of a table given in table order.
    static ZombieReport summarize(const std::vector<ProcFs::Stat>& table);
    // The report of a process table as it was read, without reading anything again:
    // the state, parent and command name each reading carries.
    static ZombieReport of(const ProcessMap& table);
};
