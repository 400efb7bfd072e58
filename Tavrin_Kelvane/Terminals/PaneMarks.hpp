#pragma once
// The command marks of one pane, from the prompt and command reports the shells' start-up
// files write (OSC 133): where each prompt and each command's output began, by the
// engine's row numbers (which stay put while the scrollback moves), when the command
// started and how it ended. Answers where the previous or next prompt is and which rows
// the last command printed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct PaneMark {
    long prompt = 0;
    std::optional<long> output;
    std::optional<double> started;  // seconds on a steady clock
    std::optional<int> exitCode;
    bool operator==(const PaneMark&) const = default;
    static PaneMark at(long row) {
        PaneMark m;
        m.prompt = row;
        return m;
    }
};

class PaneMarks {
public:
    static constexpr std::size_t limit = 2000;
    // The shortest run (s) whose end is told when the owner looks elsewhere.
    static constexpr double longCommand = 10.0;

    struct Finished {
        int code = 0;
        long seconds = 0;
    };

    const std::vector<PaneMark>& marks() const { return marks_; }
    void clear() { marks_.clear(); }
    // A mark a program set itself: a prompt at `row`, with no trimming.
    void setMark(long row) { marks_.push_back(PaneMark::at(row)); }
    // One report (what follows "133;"), the row of the cursor's line and the time. A "D"
    // that ended a command which ran at least `longCommand` gives its code and whole
    // seconds; everything else gives nothing.
    std::optional<Finished> handle(std::string_view payload, long row, double now);

    // The prompt row to show at the top: the first below `top` (next) or the last above it,
    // among rows still held (from `firstRow` on).
    std::optional<long> jump(bool next, long top, long firstRow) const;
    // The rows the last finished command printed: from its output row to the row before
    // the newest prompt.
    std::optional<std::pair<long, long>> lastOutput(long firstRow) const;

    // The notice's text for a command that ended.
    static std::string finishedText(const Finished& finished);

private:
    std::vector<PaneMark> marks_;
};
