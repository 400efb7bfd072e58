/*
 * Keeps a pane's prompts in order of arrival and fills in each one as its command runs. An 'A'
 * report adds a mark, 'C' records on the newest mark where output began and when, and 'D' closes
 * the newest mark that is still running. jump() and lastOutput() only read this list.
 */
#include "Tavrin_Kelvane/Terminals/PaneMarks.hpp"

#include <charconv>

namespace {

// The exit status: the second non-empty field; 0 without one or when it does not read.
int exitStatus(std::string_view payload) {
    // The report's letter is the first field: "D;1" gives 1, while "D" and "D;12x" give 0.
    int field = 0;
    std::size_t at = 0;
    while (at <= payload.size()) {
        std::size_t end = payload.find(';', at);
        if (end == std::string_view::npos) end = payload.size();
        std::string_view piece = payload.substr(at, end - at);
        if (!piece.empty() && ++field == 2) {
            int code = 0;
            auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), code);
            return ec == std::errc() && ptr == piece.data() + piece.size() ? code : 0;
        }
        at = end + 1;
    }
    return 0;
}

}  // namespace

std::optional<PaneMarks::Finished> PaneMarks::handle(std::string_view payload, long row, double now) {
    if (payload.empty()) return std::nullopt;
    switch (payload.front()) {
        case 'A':
            // Leaves limit - 1 marks, so the new one makes exactly `limit`. More than one goes
            // when setMark(), which does not trim, has run past the limit.
            if (marks_.size() >= limit) marks_.erase(marks_.begin(), marks_.end() - static_cast<long>(limit - 1));
            marks_.push_back(PaneMark::at(row));
            return std::nullopt;
        case 'C':
            if (!marks_.empty()) {
                marks_.back().output = row;
                marks_.back().started = now;
            }
            return std::nullopt;
        case 'D':
            for (auto m = marks_.rbegin(); m != marks_.rend(); ++m) {
                // Skips prompts where no command started and commands already closed, so a second
                // 'D' cannot overwrite an exit code.
                if (!m->started || m->exitCode) continue;
                m->exitCode = exitStatus(payload);
                double elapsed = now - *m->started;
                if (elapsed < longCommand) return std::nullopt;
                // The cast drops the fraction: 12.7 seconds are told as 12.
                return Finished{*m->exitCode, static_cast<long>(elapsed)};
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<long> PaneMarks::jump(bool next, long top, long firstRow) const {
    std::optional<long> found;
    // Relies on marks standing in ascending row order: the first one past `top` is the nearest
    // below, and the last one kept before it is the nearest above.
    for (const PaneMark& m : marks_) {
        if (m.prompt < firstRow) continue;
        if (next && m.prompt > top) return m.prompt;
        if (!next && m.prompt < top) found = m.prompt;
    }
    return found;
}

std::optional<std::pair<long, long>> PaneMarks::lastOutput(long firstRow) const {
    const PaneMark* done = nullptr;
    for (auto m = marks_.rbegin(); m != marks_.rend() && !done; ++m)
        if (m->exitCode && m->output && *m->output >= firstRow) done = &*m;
    if (!done || marks_.back().prompt < firstRow) return std::nullopt;
    long last = marks_.back().prompt - 1;
    // Output at row 11 and the newest prompt at row 20 give rows 11 to 19. Nothing is given when
    // no row lies between them, as when the command printed nothing or its own prompt is still the
    // newest.
    if (last < *done->output) return std::nullopt;
    return std::pair{*done->output, last};
}

std::string PaneMarks::finishedText(const Finished& f) {
    if (f.code != 0)
        return "Команда завершилась с кодом " + std::to_string(f.code) + " за " + std::to_string(f.seconds) + " с";
    return "Команда завершилась за " + std::to_string(f.seconds) + " с";
}
