#include "TermCore/Screen/StoredLine.hpp"

#include "TermCore/Screen/Utf8Out.hpp"

#include <cstddef>
#include <cstring>

namespace Term {

namespace storedLine {

// The stored text was written by `from` from valid code points, so it is well formed.
char32_t decodeAt(const std::string& text, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[k])); };
    char32_t c = b(i);
    if (c < 0x80) {
        i += 1;
        return c;
    }
    if (c < 0xE0) {
        char32_t v = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
        i += 2;
        return v;
    }
    if (c < 0xF0) {
        char32_t v = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        i += 3;
        return v;
    }
    char32_t v = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    i += 4;
    return v;
}

}  // namespace storedLine

namespace {

// A printable ASCII character in the default attribute, one column wide: the cell's low
// word is the character alone and its high word the width alone (its last byte).
bool plainCell(const Cell& cell) {
    static_assert(offsetof(Cell, width) == 15);
    std::uint64_t words[2];
    std::memcpy(words, &cell, sizeof words);
    return words[0] - 0x20 < 0x60 && words[1] == std::uint64_t{1} << 56;
}

// Storage kept for a row may be at most about a quarter larger than the row needs.
bool tooLarge(std::size_t capacity, std::size_t needed) { return capacity > needed + needed / 4 + 32; }

}  // namespace

StoredLine StoredLine::from(const Line& line) {
    StoredLine stored;
    stored.assign(line);
    return stored;
}

void StoredLine::assign(const Line& line) {
    text.clear();
    runs.clear();
    std::size_t end = line.cells.size();
    while (end > 0) {
        CellView v = line.view(end - 1);
        if (v.width == 0 || !v.marks.empty() || !isBlank(v.ch, v.attr)) break;
        --end;
    }
    // Most rows are plain ASCII in the default attribute: one byte a cell, no runs.
    std::size_t plain = 0;
    while (plain < end && plainCell(line.cells[plain])) ++plain;
    text.resize(plain);
    char* out = text.data();
    for (std::size_t i = 0; i < plain; ++i) out[i] = static_cast<char>(line.cells[i].ch);
    if (plain == end) {
        if (tooLarge(text.capacity(), text.size())) text.shrink_to_fit();
        if (runs.capacity() > 0) std::vector<AttrRun>().swap(runs);
        return;
    }
    if (text.capacity() < end + 8) text.reserve(end + 8);
    CellAttr current;
    for (std::size_t i = plain; i < end; ++i) {
        const Cell& cell = line.cells[i];
        if (cell.ch >= 0x20 && cell.ch < 0x80 && cell.width == 1 && cell.attr == current) {
            text.push_back(static_cast<char>(cell.ch));
            continue;
        }
        CellView v = line.view(i);
        if (v.attr != current) {
            runs.push_back({static_cast<std::uint16_t>(i), v.attr});
            current = v.attr;
        }
        if (v.width == 0) text.push_back('\x01');
        else if (v.ch == 0) text.push_back('\x00');
        else if (v.ch == 0xFFFD) text.push_back('\x03');
        else appendUtf8(text, v.ch);
        for (char32_t m : v.marks) {
            text.push_back('\x02');
            appendUtf8(text, m);
        }
    }
    if (tooLarge(text.capacity(), text.size())) text.shrink_to_fit();
    if (tooLarge(runs.capacity() * sizeof(AttrRun), runs.size() * sizeof(AttrRun))) runs.shrink_to_fit();
}

std::size_t StoredLine::cellCount() const {
    std::size_t n = 0;
    forEachCell([&](const CellView&) { ++n; });
    return n;
}

}  // namespace Term
