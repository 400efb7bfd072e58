#pragma once
// A profile's triggers at work on one pane's output: complete lines, cleaned of terminal
// control sequences, are matched against each enabled trigger's pattern; a trigger fires
// at most once a second. A pattern gets 50 ms per line: one that runs out matches nothing,
// so an owner's pattern cannot hang the window. Patterns that do not compile are left out.

#include "Tavrin_Kelvane/Terminals/TerminalProfile.hpp"
#include "VantorCore/Text/Pattern.hpp"
#include "VantorCore/Text/RequiredLiterals.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TerminalTriggers {
public:
    static constexpr std::size_t tailLimit = 4096;  // characters of an unfinished line kept
    static constexpr double interval = 1.0;          // seconds between two firings of one trigger
    static constexpr int matchLimitMs = 50;

    struct Fired {
        TerminalTrigger trigger;
        std::string line;  // cleaned
    };

    // Replaces the triggers (the tail and the last firings stay).
    void setTriggers(const std::vector<TerminalTrigger>& triggers);
    bool empty() const { return compiled_.empty(); }
    // Output bytes at `now` (seconds on a steady clock): what fires, in line and trigger order.
    std::vector<Fired> feed(std::string_view bytes, double now);
    const std::string& tail() const { return tail_; }

    // `line` without OSC strings, control sequences, two-character escapes and CRs.
    static std::string cleaned(std::string_view line);

private:
    struct Compiled {
        TerminalTrigger trigger;
        std::unique_ptr<Text::Pattern> pattern;  // not moved: the finder uses it
        Text::Pattern::Finder finder;
        // Texts one of which a matching line holds, when the pattern tells: other lines
        // need no engine.
        std::optional<std::vector<std::string>> literals;
    };
    // `line` cleaned into `out` (reused from line to line).
    static void clean(std::string_view line, std::string& out);
    std::vector<Compiled> compiled_;
    std::string tail_;
    std::map<std::string, double> lastFired_;
};
