#pragma once
// One terminal of the outside terminal multiplexer, with the fields this system reads so
// far, and the walk that finds the terminal a process runs in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct QuilloTerminal {
    std::string address;
    std::optional<std::string> name;
    // The agent the terminal runs, such as "claude".
    std::string agent;
    // True only when this product started the terminal (label vantor=1); absent and
    // false both mean it did not.
    std::optional<bool> vantor;
    // The terminal's own process; absent when the multiplexer names none.
    std::optional<std::int32_t> pid;

    friend bool operator==(const QuilloTerminal&, const QuilloTerminal&) = default;

    // The parent of a pid; absent when it is not known.
    using ParentOf = std::function<std::optional<std::int32_t>(std::int32_t)>;

    // The terminal that owns `pid`: from `pid` up its parent chain, while the pid is
    // above 1, the first one that is a terminal's pid. Absent when the chain reaches 1,
    // meets a pid twice or a pid without parent. When two terminals name the same pid,
    // the first of `terminals` counts.
    static std::optional<QuilloTerminal> owner(std::int32_t pid, const std::vector<QuilloTerminal>& terminals,
                                               const ParentOf& parentOf);
};
