/*
 * Finds the font, glyph index and advance for a character and style, and remembers the answer. A
 * miss tries the fonts already collected and then falls back to a text layout, which may add a
 * font to the list. Glyphs refer to fonts by position, so entries are only appended until
 * setFont() empties everything.
 */
#include "Tavrin_Kelvane/Terminals/PaneGlyphs.hpp"

#include <QTextLayout>

void PaneGlyphs::setFont(const QFont& font) {
    font_ = font;
    fonts_.clear();
    styles_.clear();
    glyphs_.clear();
}

const PaneGlyphs::Glyph& PaneGlyphs::glyph(char32_t c, bool bold, bool italic) {
    // The character fills the low 32 bits and the style sits above them, so a bold 'A' has the key
    // 0x100000041.
    const std::uint64_t key = c | (std::uint64_t{bold} << 32) | (std::uint64_t{italic} << 33);
    if (auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;
    Glyph g;
    // Fonts already in use are asked first (the pane's own, then those the toolkit fell back
    // to); only a character none of them has is laid out to find its font.
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        const QRawFont& raw = fonts_[i];
        if (styles_[i] != ((bold ? 1 : 0) | (italic ? 2 : 0)) || !raw.supportsCharacter(static_cast<uint>(c))) continue;
        const QList<quint32> indexes = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        // Glyph index 0 is the font's missing-glyph box, so it counts as not found.
        if (indexes.size() != 1 || indexes.front() == 0) continue;
        g.font = static_cast<int>(i);
        g.index = indexes.front();
        g.advance = raw.advancesForGlyphIndexes(indexes).value(0).x();
        return glyphs_.emplace(key, g).first->second;
    }
    QFont styled = font_;
    styled.setBold(bold);
    styled.setItalic(italic);
    QTextLayout layout(QString::fromUcs4(&c, 1), styled);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (!runs.isEmpty() && runs.front().glyphIndexes().size() == 1) {
        const QGlyphRun& run = runs.front();
        QRawFont raw = run.rawFont();
        const int style = (bold ? 1 : 0) | (italic ? 2 : 0);
        std::size_t i = 0;
        while (i < fonts_.size() && !(fonts_[i] == raw && styles_[i] == style)) ++i;
        if (i == fonts_.size()) {
            // Both lists grow together: styles_[i] describes fonts_[i].
            fonts_.push_back(raw);
            styles_.push_back(style);
        }
        g.font = static_cast<int>(i);
        g.index = run.glyphIndexes().front();
        g.advance = raw.advancesForGlyphIndexes(run.glyphIndexes()).value(0).x();
    }
    // A character that did not come out as a single glyph is stored with font -1, so it is not
    // laid out again.
    return glyphs_.emplace(key, g).first->second;
}
