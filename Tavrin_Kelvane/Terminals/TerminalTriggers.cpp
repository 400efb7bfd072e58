/*
 * Turns a stream of output bytes into trigger firings. feed() gathers bytes in tail_ until a
 * newline ends a line, strips that line with clean() and tries it on each compiled trigger,
 * cheapest test first. setTriggers() rebuilds the compiled list, while tail_ and the firing times
 * in lastFired_ carry on across it.
 */
#include "Tavrin_Kelvane/Terminals/TerminalTriggers.hpp"

#include <cstring>

void TerminalTriggers::setTriggers(const std::vector<TerminalTrigger>& triggers) {
    compiled_.clear();
    for (const TerminalTrigger& t : triggers) {
        if (!t.enabled || t.pattern.empty()) continue;
        try {
            auto pattern = std::make_unique<Text::Pattern>(t.pattern);
            Text::Pattern::Finder finder(*pattern, matchLimitMs);
            // Reached only when the pattern and its finder were made without an exception, so a
            // failed trigger leaves no half-built entry.
            compiled_.push_back(Compiled{t, std::move(pattern), std::move(finder), Text::requiredLiterals(t.pattern)});
        } catch (const Text::PatternError&) {
            // The editor tells the owner; a bad pattern here only watches nothing.
        }
    }
}

std::string TerminalTriggers::cleaned(std::string_view line) {
    std::string out;
    clean(line, out);
    return out;
}

void TerminalTriggers::clean(std::string_view line, std::string& out) {
    constexpr char esc = '\x1b', bel = '\x07';
    out.clear();
    // Most lines hold no escape, and at most the CR that ends them.
    if (!std::memchr(line.data(), esc, line.size())) {
        std::string_view body = line;
        // One CR at the end is dropped here; a CR left anywhere else sends the line to the slow
        // loop, which drops them all: "50%\r100%\r" becomes "50%100%".
        if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
        if (!std::memchr(body.data(), '\r', body.size())) {
            out.assign(body);
            return;
        }
    }
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c != esc || i + 1 >= line.size()) {
            out += c;
            ++i;
            continue;
        }
        char next = line[i + 1];
        if (next == ']') {
            // ESC ] … BEL or ESC \ ; without its end it is left as text.
            std::size_t j = i + 2;
            while (j < line.size() && line[j] != bel && line[j] != esc) ++j;
            // For ESC ]0;title BEL ok, the scan stops at BEL and only " ok" is kept.
            if (j < line.size() && line[j] == bel) {
                i = j + 1;
                continue;
            }
            if (j + 1 < line.size() && line[j] == esc && line[j + 1] == '\\') {
                i = j + 2;
                continue;
            }
        } else if (next == '[') {
            std::size_t j = i + 2;
            while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';' || line[j] == '?' ||
                                       line[j] == '<' || line[j] == '=' || line[j] == '>'))
                ++j;
            while (j < line.size() && line[j] >= ' ' && line[j] <= '/') ++j;
            // Parameters and intermediate bytes have been passed, so a final byte must stand here.
            // In ESC [1;31mred it is the m, and "red" remains.
            if (j < line.size() && line[j] >= '@' && line[j] <= '~') {
                i = j + 1;
                continue;
            }
        }
        // An OSC without its end also gets here, since ] lies in the second range: ESC ] goes and
        // the text after it stays. [ lies in neither range, so an unfinished control sequence
        // keeps its ESC.
        if ((next >= '@' && next <= 'Z') || (next >= '\\' && next <= '_')) {
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
}

std::vector<TerminalTriggers::Fired> TerminalTriggers::feed(std::string_view bytes, double now) {
    std::vector<Fired> fired;
    tail_.append(bytes);
    std::size_t start = 0;
    std::string line;
    for (std::size_t end = tail_.find('\n'); end != std::string::npos; end = tail_.find('\n', start)) {
        clean(std::string_view(tail_).substr(start, end - start), line);
        start = end + 1;
        for (Compiled& c : compiled_) {
            // A trigger that fired less than a second ago fires on nothing now: its pattern
            // need not be asked.
            auto last = lastFired_.find(c.trigger.id);
            // After a firing at 10.0 a line at 10.4 is passed over and one at 11.0 may fire again.
            // All lines of one call share `now`, so a trigger fires at most once per call.
            if (last != lastFired_.end() && now - last->second < interval) continue;
            if (c.literals && !Text::holdsAny(line, *c.literals)) continue;
            if (!c.finder.foundIn(line)) continue;
            lastFired_[c.trigger.id] = now;
            fired.push_back(Fired{c.trigger, line});
        }
    }
    tail_.erase(0, start);
    // The limit counts characters, whatever their bytes; a character is never cut.
    if (tail_.size() > tailLimit) {
        // Walks back from the end, counting only bytes that begin a UTF-8 character, so the cut
        // lands on such a byte. 5000 bytes of two-byte characters are 2500 characters: the walk
        // reaches 0 and nothing is erased.
        std::size_t cut = tail_.size();
        for (std::size_t kept = 0; cut > 0 && kept < tailLimit;)
            if ((static_cast<unsigned char>(tail_[--cut]) & 0xC0) != 0x80) ++kept;
        tail_.erase(0, cut);
    }
    return fired;
}
