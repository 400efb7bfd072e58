#pragma once
// The multiplexer's agents and the requests to open, start and end its terminals, as paired devices send them.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One choice of what to start in a new multiplexer terminal.
struct QuilloAgent {
    std::string name;  // passed back in QuilloNew
    std::optional<std::string> detail;
    bool templated = false;  // a template the multiplexer defines, not a program found here

    friend bool operator==(const QuilloAgent&, const QuilloAgent&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("detail", self.detail)("template", self.templated);
    }
};

// What can be started in a new multiplexer terminal.
struct QuilloAgentList {
    bool qc = false;  // the multiplexer's client was found here
    std::vector<QuilloAgent> agents;

    friend bool operator==(const QuilloAgentList&, const QuilloAgentList&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("qc", self.qc)("agents", self.agents); }
};

// Start something in a new multiplexer terminal.
struct QuilloNew {
    std::optional<std::string> agent;  // absent starts the multiplexer's default program
    std::int64_t cols = 0;
    std::int64_t rows = 0;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("agent", self.agent)("cols", self.cols)("rows", self.rows);
    }
};

// Open an existing multiplexer terminal; also names the terminal to end.
struct QuilloOpen {
    std::string address;
    bool observe = false;  // watch without typing
    std::int64_t cols = 0;
    std::int64_t rows = 0;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("address", self.address)("observe", self.observe)("cols", self.cols)("rows", self.rows);
    }
};
