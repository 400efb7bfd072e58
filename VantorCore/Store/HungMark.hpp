#pragma once
// The marks of processes found stuck in the kernel, kept in "hung-v2.json" by process key.

#include "Platform/Clock.hpp"

#include <string>

namespace VantorStore {

// One hung-process mark of `hung-v2.json`: the process name when it was marked and when
// it was last found stuck.
struct HungMark {
    std::string name;
    Date since;

    friend bool operator==(const HungMark&, const HungMark&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("since", self.since);
    }
};

}  // namespace VantorStore
