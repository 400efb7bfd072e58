#pragma once
// The headless copy of what a session's terminal shows: fed with every byte of the
// session's output, it answers the replay that rebuilds the screen, the scrollback above
// it, the cursor and the input modes in a fresh terminal of the same size, and the
// screen's plain text. It never sends anything back to the session. One thread at a time.

#include "TermCore/Screen/Terminal.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Term {

class ScreenMirror {
public:
    struct Lines {
        int count;
    };
    struct MaxBytes {
        std::size_t bytes;
    };

    ScreenMirror(int cols, int rows, int scrollback);

    void feed(std::string_view chunk);
    void resize(int cols, int rows);

    // The replay with at most `lines.count` scrollback rows above the screen.
    std::string replay(Lines lines) const;
    // The largest of the replays with 10000, 5000, 2000 and 1000 scrollback rows that fits
    // in the budget, else the one without scrollback, whatever its length.
    std::string replay(MaxBytes budget) const;
    // The plain text of the screen and of up to `lines` scrollback rows, one row a line.
    std::string text(int lines) const;

    bool sgrMouse() const { return sgrMouse_; }
    const Terminal& terminal() const { return terminal_; }

    static std::string sgrSequence(const CellAttr& attr);
    static std::vector<int> colourParameters(const Colour& colour, int base);

private:
    struct Range {
        long start;
        long last;
    };
    Range rowRange(int lines) const;
    bool rowIsBlank(long row) const;

    Terminal terminal_;
    bool sgrMouse_ = false;
};

}  // namespace Term
