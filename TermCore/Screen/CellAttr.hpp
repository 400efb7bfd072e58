#pragma once
// What a terminal cell looks like: its colours and style flags.

#include <cstdint>

namespace Term {

// A colour: the default one, a palette index (0-255) or an RGB triple. Four bytes, so a
// cell stays small.
struct Colour {
    enum Kind : std::uint8_t { Default, Palette, Rgb };
    Kind kind = Default;
    std::uint8_t r = 0;  // the palette index for Palette
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    static Colour palette(int index) { return {Palette, static_cast<std::uint8_t>(index), 0, 0}; }
    static Colour rgb(int r, int g, int b) {
        return {Rgb, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    }
    int index() const { return r; }
    bool operator==(const Colour&) const = default;
};

// Style flags of a cell, one bit each.
enum StyleFlag : std::uint8_t {
    Bold = 1 << 0,
    Dim = 1 << 1,
    Italic = 1 << 2,
    Underline = 1 << 3,
    Blink = 1 << 4,
    Inverse = 1 << 5,
    Hidden = 1 << 6,
    Strikethrough = 1 << 7,
};

// A cell's attribute: foreground, background, style flags and the link the cell belongs
// to (0 for none, else a number its terminal keeps the address under). The default
// attribute is default colours, no flags and no link.
struct CellAttr {
    Colour fg;
    Colour bg;
    std::uint8_t flags = 0;
    // The link number in two bytes, so the attribute stays byte-aligned and a cell 16 bytes.
    std::uint8_t linkLow = 0;
    std::uint8_t linkHigh = 0;

    bool has(StyleFlag f) const { return (flags & f) != 0; }
    int link() const { return linkLow | (linkHigh << 8); }
    void setLink(int id) {
        linkLow = static_cast<std::uint8_t>(id & 0xFF);
        linkHigh = static_cast<std::uint8_t>((id >> 8) & 0xFF);
    }
    bool operator==(const CellAttr&) const = default;
};

}  // namespace Term
