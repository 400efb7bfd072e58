#include "RemoteCore/TypingFocus.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace TypingFocus {

namespace {

// The whole part of `value` when it is finite and inside the 64-bit integers (2^63 is not).
std::optional<std::int64_t> truncated(double value) {
    if (!std::isfinite(value) || value < -9.223372036854775808e18 || value >= 9.223372036854775808e18)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// width × height when both are positive and the product fits.
std::optional<std::int64_t> area(std::int64_t width, std::int64_t height) {
    std::int64_t product = 0;
    if (width <= 0 || height <= 0 || __builtin_mul_overflow(width, height, &product)) return std::nullopt;
    return product;
}

bool holds(const std::vector<std::uint8_t>& pixels, std::int64_t width, std::int64_t height) {
    std::optional<std::int64_t> size = area(width, height);
    return size && static_cast<std::uint64_t>(*size) == pixels.size();
}

std::int64_t cellsFor(std::int64_t length, std::int64_t cell) { return length / cell + (length % cell != 0); }

struct Candidate {
    double score;
    double x;
    double y;
};

void keepBetter(std::optional<Candidate>& best, const Candidate& candidate) {
    if (!best || candidate.score < best->score) best = candidate;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> bandRows(std::int64_t limit, double centerY, double scale) {
    std::optional<std::int64_t> top = truncated(centerY - 120 * scale);
    std::optional<std::int64_t> bottom = truncated(centerY + 170 * scale);
    if (!top || !bottom) return {0, 0};
    std::int64_t t = std::max<std::int64_t>(std::min(*top, limit), 0);
    std::int64_t b = std::max(std::min(*bottom, limit), t);
    return {t, b};
}

std::vector<Box> changedBoxes(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                              std::int64_t width, std::int64_t height, std::int64_t cell) {
    if (cell <= 0 || !holds(before, width, height) || !holds(after, width, height)) return {};
    const std::int64_t columns = cellsFor(width, cell);
    const std::int64_t rows = cellsFor(height, cell);
    std::vector<std::optional<Box>> grid(static_cast<std::size_t>(columns * rows));
    auto at = [&](std::int64_t row, std::int64_t column) -> std::optional<Box>& {
        return grid[static_cast<std::size_t>(row * columns + column)];
    };

    const auto w = static_cast<std::size_t>(width);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* a = before.data() + static_cast<std::size_t>(y) * w;
        const std::uint8_t* b = after.data() + static_cast<std::size_t>(y) * w;
        if (std::equal(a, a + w, b)) continue;
        for (std::int64_t x = 0; x < width; ++x) {
            if (std::abs(int(a[x]) - int(b[x])) < 25) continue;
            std::optional<Box>& box = at(y / cell, x / cell);
            if (!box) {
                box = Box{x, y, x, y};
            } else {
                box->minX = std::min(box->minX, x);
                box->maxX = std::max(box->maxX, x);
                box->maxY = y;
            }
        }
    }

    std::vector<Box> clusters;
    std::vector<std::pair<std::int64_t, std::int64_t>> stack;
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t column = 0; column < columns; ++column) {
            if (!at(row, column)) continue;
            Box cluster = *at(row, column);
            at(row, column).reset();
            stack.push_back({row, column});
            while (!stack.empty()) {
                auto [r, c] = stack.back();
                stack.pop_back();
                for (std::int64_t nr = std::max<std::int64_t>(r - 1, 0); nr <= std::min(r + 1, rows - 1); ++nr) {
                    for (std::int64_t nc = std::max<std::int64_t>(c - 2, 0); nc <= std::min(c + 2, columns - 1); ++nc) {
                        std::optional<Box>& next = at(nr, nc);
                        if (!next) continue;
                        cluster.minX = std::min(cluster.minX, next->minX);
                        cluster.minY = std::min(cluster.minY, next->minY);
                        cluster.maxX = std::max(cluster.maxX, next->maxX);
                        cluster.maxY = std::max(cluster.maxY, next->maxY);
                        next.reset();
                        stack.push_back({nr, nc});
                    }
                }
            }
            clusters.push_back(cluster);
        }
    }
    return clusters;
}

Seen focus(const Band& before, const Band& after, std::pair<double, double> near, double scale, bool expectBelow) {
    if (before.width != after.width || before.height != after.height || before.top != after.top) return Seen::nothing();
    if (!holds(before.pixels, before.width, before.height) || !holds(after.pixels, after.width, after.height))
        return Seen::nothing();
    if (!std::isfinite(scale) || !std::isfinite(near.first) || !std::isfinite(near.second)) return Seen::nothing();

    // A cell wider than the band clusters as one that covers it, so a huge scale needs no bigger one.
    const double wanted = 16 * scale;
    const std::int64_t largest = std::max(before.width, before.height);
    std::int64_t cell = wanted >= double(largest) ? largest : static_cast<std::int64_t>(std::max(wanted, 0.0));
    if (cell < 5) cell = 4;

    std::vector<Box> boxes = changedBoxes(before.pixels, after.pixels, before.width, before.height, cell);
    if (boxes.empty()) return Seen::nothing();

    std::optional<Candidate> below;
    std::optional<Candidate> close;
    for (const Box& box : boxes) {
        if (double(box.maxX - box.minX + 1) > 220 * scale || double(box.maxY - box.minY + 1) > 100 * scale) continue;
        const double cx = double(box.minX + box.maxX + 1) / 2;
        const double cy = double(box.minY + box.maxY + 1) / 2 + double(before.top);
        const double dx = cx - near.first;
        const double dy = cy - near.second;
        const Candidate candidate{std::fabs(dx) + 3 * std::fabs(dy), cx, cy};
        if (expectBelow && dy >= 20 * scale && dy <= 150 * scale) {
            keepBetter(below, candidate);
        } else if (std::fabs(dy) <= 90 * scale && std::fabs(dx) <= 260 * scale) {
            keepBetter(close, candidate);
        }
    }
    if (below) return Seen::typed(below->x, below->y);
    if (close) return Seen::typed(close->x, close->y);
    return Seen::elsewhere();
}

std::pair<double, double> nudge(double x, double y, double width, double height, double direction) {
    if (!(width > 0) || !(height > 0)) return {0, 0};
    const double fx = x / width;
    const double fy = y / height;
    if (!std::isfinite(fx) || !std::isfinite(fy) || std::isnan(direction)) return {0, 0};
    double dx = 0;
    if (fx < comfortX[0] || fx > comfortX[1]) {
        const double target = direction > 0 ? leadX : direction < 0 ? trailX : centerX;
        dx = width * (target - fx);
    }
    double dy = 0;
    if (fy < comfortY[0] || fy > comfortY[1]) dy = height * (targetY - fy);
    if (!std::isfinite(dx) || !std::isfinite(dy)) return {0, 0};
    return {dx, dy};
}

bool isLarge(double width) { return width >= 2600; }

double zoomFactor(double width, double height) {
    if (isLarge(width)) return height <= 376 ? 0.45 : 0.5;
    return height <= 376 ? 0.85 : 0.9;
}

}  // namespace TypingFocus
