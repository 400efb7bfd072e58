#pragma once
// The glyphs a pane draws its cells with: each character in each style is looked up once
// (in the pane's font or, where that has none, the font the toolkit falls back to) and
// kept, so a paint places glyphs at cell positions without laying out any text.

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>

#include <cstdint>
#include <unordered_map>
#include <vector>

class PaneGlyphs {
public:
    struct Glyph {
        int font = -1;          // index into fonts(); -1: nothing to draw
        quint32 index = 0;
        double advance = 0;
    };

    // Forgets every glyph; the next lookups use `font`.
    void setFont(const QFont& font);
    const Glyph& glyph(char32_t c, bool bold, bool italic);
    const QRawFont& font(int index) const { return fonts_[static_cast<std::size_t>(index)]; }

private:
    QFont font_;
    std::vector<QRawFont> fonts_;
    std::vector<int> styles_;  // of each font: bold 1, italic 2
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
};
