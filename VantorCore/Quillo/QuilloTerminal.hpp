#pragma once
// One terminal of the outside terminal multiplexer, and the walk that finds the terminal a
// process runs in.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct QuilloTerminal {
    // The multiplexer's address of the terminal; its identity.
    std::string address;
    std::optional<std::string> name;
    // The program the terminal runs, such as "claude"; "?" when none is known.
    std::string agent;
    // The agent's state word: "working", "blocked", "done", "idle", "error" or another,
    // carried as it is.
    std::optional<std::string> state;
    // What a blocked agent waits for: "permission", "question", "auth" or another.
    std::optional<std::string> kind;
    std::optional<std::string> msg;
    std::optional<std::string> cwd;
    // When the current state began.
    std::optional<Date> since;
    // True only when this product started the terminal (label vantor=1); absent and
    // false both mean it did not, and only such a terminal may be ended remotely.
    std::optional<bool> vantor;
    // The terminal's own process; absent when the multiplexer names none.
    std::optional<std::int32_t> pid;
    std::optional<std::int64_t> cols;
    std::optional<std::int64_t> rows;

    // Texts by exact content (no canonical equivalence here), dates by instant.
    friend bool operator==(const QuilloTerminal&, const QuilloTerminal&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("address", self.address)("name", self.name)("agent", self.agent)("state", self.state)("kind", self.kind)(
            "msg", self.msg)("cwd", self.cwd)("since", self.since)("vantor", self.vantor)("pid", self.pid)(
            "cols", self.cols)("rows", self.rows);
    }

    // The parent of a pid; absent when it is not known.
    using ParentOf = std::function<std::optional<std::int32_t>(std::int32_t)>;

    // The terminal that owns `pid`: from `pid` up its parent chain, while the pid is
    // above 1, the first one that is a terminal's pid. Absent when the chain reaches 1,
    // meets a pid twice or a pid without parent. When two terminals name the same pid,
    // the first of `terminals` counts.
    static std::optional<QuilloTerminal> enclosing(std::int32_t pid, const std::vector<QuilloTerminal>& terminals,
                                                   const ParentOf& parentOf);
};
