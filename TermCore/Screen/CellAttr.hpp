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

// A cell's attribute: foreground, background and style flags. The default attribute is
// default colours and no flags.
struct CellAttr {
    Colour fg;
    Colour bg;
    std::uint8_t flags = 0;

    bool has(StyleFlag f) const { return (flags & f) != 0; }
    bool operator==(const CellAttr&) const = default;
};

}  // namespace Term
