#pragma once
// One line of the action log: something the system did to a process, a file or a
// setting, on its own or on the owner's word.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <string>

namespace VantorStore {

struct Action {
    Date date;
    std::string actor;   // who acted: "owner", "vantor", an agent's name, "remote"
    std::string kind;    // lower snake case: "guard_paused", "quit_app", ...
    std::int32_t pid = 0;  // 0 when no process is concerned
    std::string name;    // what was acted on
    std::string detail;  // free text for people; may be empty

    // Tells list rows apart; never stored: seconds since 1970 (shortest exact decimal,
    // an integral value keeps ".0"), pid, kind and name joined by hyphens.
    std::string id() const;

    friend bool operator==(const Action&, const Action&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("actor", self.actor)("kind", self.kind)("pid", self.pid)("name", self.name)(
            "detail", self.detail);
    }
};

}  // namespace VantorStore
