#include "RemoteCore/TypingFocus.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace typingFocusTest {
namespace {

using namespace TypingFocus;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

// A grey band with the given pixels set to a new value.
struct Change {
    std::int64_t x, y;
    std::uint8_t value;
};
Band band(std::int64_t width, std::int64_t height, std::int64_t top, const std::vector<Change>& changes = {}) {
    Band b{std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 100), width, height, top};
    for (const Change& c : changes) b.pixels[static_cast<std::size_t>(c.y * width + c.x)] = c.value;
    return b;
}

// A filled rectangle of changed pixels.
std::vector<Change> rect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    std::vector<Change> out;
    for (std::int64_t y = y0; y <= y1; ++y)
        for (std::int64_t x = x0; x <= x1; ++x) out.push_back({x, y, 200});
    return out;
}

std::vector<Change> joined(std::vector<Change> a, const std::vector<Change>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TypingFocusFind, FindsTheBoxThatFitsTheReference) {
    const Band plain = band(1200, 400, 1000);
    struct Case {
        const char* what;
        Band before;
        Band after;
        std::pair<double, double> near;
        double scale;
        bool expectBelow;
        Seen seen;
    } cases[] = {
        {"identical bands", plain, plain, {10, 1010}, 1, false, Seen::nothing()},
        {"other top", plain, band(1200, 400, 1001), {10, 1010}, 1, false, Seen::nothing()},
        {"other width", plain, band(1199, 400, 1000), {10, 1010}, 1, false, Seen::nothing()},
        {"short pixel list", plain, [] { Band b = band(1200, 400, 1000, rect(0, 0, 3, 3)); b.pixels.pop_back(); return b; }(),
         {10, 1010}, 1, false, Seen::nothing()},
        {"a difference of 24 is none", plain, band(1200, 400, 1000, {{50, 20, 124}}), {50, 1020}, 1, false, Seen::nothing()},
        {"a difference of 25 is one", plain, band(1200, 400, 1000, {{50, 20, 125}}), {50, 1020}, 1, false,
         Seen::typed(50.5, 1020.5)},
        {"a difference of 25 downwards", plain, band(1200, 400, 1000, {{50, 20, 75}}), {50, 1020}, 1, false,
         Seen::typed(50.5, 1020.5)},
        {"far to the side", plain, band(1200, 400, 1000, rect(1100, 10, 1103, 13)), {90, 1012}, 1, false, Seen::elsewhere()},
        // At scale 2 (cells of 32) a 441-pixel box is too wide (220 × 2); a 440-pixel one is not.
        {"too wide at scale 2", plain, band(1200, 400, 1000, rect(0, 10, 440, 11)), {220, 1010}, 2, false, Seen::elsewhere()},
        {"just wide enough at scale 2", plain, band(1200, 400, 1000, rect(0, 10, 439, 11)), {220, 1010}, 2, false,
         Seen::typed(220, 1011)},
        // A box 60 pixels below the reference beats one right at it only when typing is expected below.
        {"below wins when expected", plain, band(1200, 400, 1000, joined(rect(100, 40, 103, 43), rect(100, 100, 103, 103))),
         {102, 1042}, 2, true, Seen::typed(102, 1102)},
        {"the one at the reference otherwise", plain,
         band(1200, 400, 1000, joined(rect(100, 40, 103, 43), rect(100, 100, 103, 103))), {102, 1042}, 2, false,
         Seen::typed(102, 1042)},
        // Equal scores: the earlier cluster (row-major) wins.
        {"ties go to the first", plain, band(1200, 400, 1000, joined(rect(90, 10, 91, 11), rect(130, 10, 131, 11))),
         {111, 1011}, 1, false, Seen::typed(91, 1011)},
    };
    for (const Case& c : cases) EXPECT_EQ(focus(c.before, c.after, c.near, c.scale, c.expectBelow), c.seen) << c.what;
}

TEST(TypingFocusFind, CellsOneRowAndTwoColumnsApartJoinOneCluster) {
    const Band plain = band(200, 100, 0);
    // Cells of 16 (scale 1): (row 0, column 0) and (row 1, column 2) touch; (row 0, col 0) and (row 2, col 0) do not.
    Band touching = band(200, 100, 0, {{1, 1, 0}, {33, 17, 0}});
    EXPECT_EQ(changedBoxes(plain.pixels, touching.pixels, 200, 100, 16), (std::vector<Box>{{1, 1, 33, 17}}));
    Band apart = band(200, 100, 0, {{1, 1, 0}, {1, 33, 0}});
    EXPECT_EQ(changedBoxes(plain.pixels, apart.pixels, 200, 100, 16), (std::vector<Box>{{1, 1, 1, 1}, {1, 33, 1, 33}}));
    // A cell three columns away stays apart too, and clusters come in the order they start.
    Band far = band(200, 100, 0, {{60, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(changedBoxes(plain.pixels, far.pixels, 200, 100, 16), (std::vector<Box>{{1, 1, 1, 1}, {60, 0, 60, 0}}));
}

TEST(TypingFocusFind, InputNoPictureHasGivesNothingWithoutUndefinedArithmetic) {
    const Band plain = band(64, 64, 0);
    const Band changed = band(64, 64, 0, rect(30, 30, 33, 33));
    for (double scale : {nan, inf, -inf}) EXPECT_EQ(focus(plain, changed, {32, 32}, scale, true), Seen::nothing()) << scale;
    for (double at : {nan, inf}) EXPECT_EQ(focus(plain, changed, {at, 32}, 1, false), Seen::nothing()) << at;
    // A huge scale is finite: one cell covers the band and every box fits.
    EXPECT_EQ(focus(plain, changed, {32, 32}, 1e308, false), Seen::typed(32, 32));
    EXPECT_EQ(focus(plain, changed, {32, 32}, -1e308, false), Seen::elsewhere());

    // Sizes whose product overflows, or a 65536 × 65536 band described without its four gigabytes.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    for (auto [w, h] : std::vector<std::pair<std::int64_t, std::int64_t>>{{65536, 65536}, {big, 2}, {big, big}, {-4, -16}, {0, 0}}) {
        Band a{plain.pixels, w, h, 0};
        EXPECT_EQ(focus(a, a, {0, 0}, 1, false), Seen::nothing()) << w << "x" << h;
        EXPECT_TRUE(changedBoxes(plain.pixels, plain.pixels, w, h, 16).empty());
    }
    EXPECT_TRUE(changedBoxes(plain.pixels, changed.pixels, 64, 64, 0).empty());
}

TEST(TypingFocusView, BandRowsStayWithinThePicture) {
    struct Case {
        std::int64_t limit;
        double centerY, scale;
        std::pair<std::int64_t, std::int64_t> rows;
    } cases[] = {
        {2000, 1000, 1, {880, 1170}},
        {2000, 1000, 2, {760, 1340}},
        {2000, 50.9, 1, {0, 220}},       // near the top: top clipped to 0 (truncation toward zero)
        {2000, 1990, 1, {1870, 2000}},   // near the bottom: bottom clipped to the limit
        {2000, 5000, 1, {2000, 2000}},   // below the picture: both at the limit
        {2000, nan, 1, {0, 0}},
        {2000, 1000, nan, {0, 0}},
        {2000, 1000, inf, {0, 0}},
        {2000, 1000, 1e308, {0, 0}},     // beyond the 64-bit integers
        {2000, -1e300, 1, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(bandRows(c.limit, c.centerY, c.scale), c.rows) << c.centerY << " " << c.scale;
}

TEST(TypingFocusView, NudgeAndZoom) {
    struct Case {
        double x, y, width, height, direction;
        std::pair<double, double> shift;
    } cases[] = {
        {100, 500, 1000, 1000, 1, {280, 0}},     // 10 %: to 38 %
        {100, 500, 1000, 1000, -1, {520, 0}},    // to 62 %
        {100, 500, 1000, 1000, 0, {400, 0}},     // to 50 %
        {500, 500, 1000, 1000, 1, {0, 0}},       // comfortable
        {500, 100, 1000, 1000, 0, {0, 560}},     // 10 % high: to 66 %
        {500, 900, 1000, 1000, 0, {0, -240}},
        {500, 500, 0, 1000, 0, {0, 0}},
        {500, 500, 1000, -1, 0, {0, 0}},
        {nan, 500, 1000, 1000, 0, {0, 0}},
        {500, 500, nan, 1000, 0, {0, 0}},
        {inf, 500, 1000, 1000, 1, {0, 0}},
        {500, 500, inf, 1000, 1, {0, 0}},
        {1e308, 500, 1e-300, 1000, 1, {0, 0}},
        {100, 500, 1000, 1000, nan, {0, 0}},
    };
    for (const Case& c : cases) {
        auto [dx, dy] = nudge(c.x, c.y, c.width, c.height, c.direction);
        EXPECT_NEAR(dx, c.shift.first, 1e-9) << c.x << " " << c.width;
        EXPECT_NEAR(dy, c.shift.second, 1e-9) << c.y << " " << c.height;
    }
    EXPECT_EQ(zoomFactor(2600, 376), 0.45);
    EXPECT_EQ(zoomFactor(2600, 377), 0.5);
    EXPECT_EQ(zoomFactor(2599, 376), 0.85);
    EXPECT_EQ(zoomFactor(2599, 377), 0.9);
    EXPECT_EQ(zoomFactor(nan, nan), 0.9);
    EXPECT_FALSE(isLarge(nan));
}

}  // namespace
}  // namespace typingFocusTest
