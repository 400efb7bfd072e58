#pragma once
// Where a keystroke changed a picture of a screen, and how far a viewer showing that picture enlarged
// must pan and zoom so the spot being typed at stays in a comfortable part of the view. Pure functions
// over values. Coordinates are picture pixels, x to the right and y down from the picture's top row;
// every fixed distance is multiplied by the caller's scale.
//
// Input no picture can have gives the empty answer rather than a guess: a non-finite scale, centre or
// point, a value beyond the 64-bit integers, or a band whose width × height overflows or does not match
// its pixels gives `nothing` from `focus` and (0, 0) from `bandRows` and `nudge`.

#include <cstdint>
#include <utility>
#include <vector>

namespace TypingFocus {

// One horizontal band of the picture: `width` values per row, `height` rows, starting at row `top`.
struct Band {
    std::vector<std::uint8_t> pixels;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t top = 0;

    bool operator==(const Band&) const = default;
};

// What a comparison found: typing at a point, no usable change, or changes none of which fits the
// reference point.
struct Seen {
    enum class Kind { typed, nothing, elsewhere };
    Kind kind = Kind::nothing;
    double x = 0;  // typed only
    double y = 0;

    static Seen typed(double x, double y) { return {Kind::typed, x, y}; }
    static Seen nothing() { return {}; }
    static Seen elsewhere() { return {Kind::elsewhere, 0, 0}; }

    friend bool operator==(const Seen& a, const Seen& b) {
        return a.kind == b.kind && (a.kind != Kind::typed || (a.x == b.x && a.y == b.y));
    }
};

// A changed area in band coordinates, every bound inclusive.
struct Box {
    std::int64_t minX = 0;
    std::int64_t minY = 0;
    std::int64_t maxX = 0;
    std::int64_t maxY = 0;

    bool operator==(const Box&) const = default;
};

// Fractions of the view that need no pan, and where a pan puts the point.
inline constexpr double comfortX[2] = {0.2, 0.8};
inline constexpr double comfortY[2] = {0.25, 0.78};
inline constexpr double centerX = 0.5;
inline constexpr double leadX = 0.38;
inline constexpr double trailX = 0.62;
inline constexpr double targetY = 0.66;

// The rows (top, bottom) of the band to capture around `centerY`: 120 × scale above to 170 × scale
// below, within 0 ≤ top ≤ bottom ≤ limit.
std::pair<std::int64_t, std::int64_t> bandRows(std::int64_t limit, double centerY, double scale);

// Compares two captures of one band and picks the changed box that fits the reference point best:
// with `expectBelow`, a box 20 to 150 × scale below it first; else one within 90 × scale vertically
// and 260 × scale horizontally, scored |dx| + 3|dy|.
Seen focus(const Band& before, const Band& after, std::pair<double, double> near, double scale, bool expectBelow);

// The changed pixels (values 25 or more apart) clustered over a grid of `cell`-sized cells, each box
// taking in the boxes one cell row and two cell columns around it; in the order the clusters start.
// Empty when the bands do not hold `width` × `height` pixels each or `cell` is not positive.
std::vector<Box> changedBoxes(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                              std::int64_t width, std::int64_t height, std::int64_t cell);

// The pan (dx, dy) that moves the point to its target fraction of the view along each axis where it
// lies outside the comfortable range; `direction` picks the horizontal target by its sign.
std::pair<double, double> nudge(double x, double y, double width, double height, double direction);

bool isLarge(double width);
double zoomFactor(double width, double height);

}  // namespace TypingFocus
