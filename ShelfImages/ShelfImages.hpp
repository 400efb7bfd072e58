#pragma once
// The shelf's image actions: one PDF of several images, and a smaller copy of an image.
// Images are read with their orientation applied and refused beyond an allocation limit;
// each new file is written under a hidden name and only then moved to a free name beside
// its source, so nothing that exists is ever replaced.

#include "VantorCore/Companion/Shelf.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ShelfImages {

// The most memory, in megabytes, one decoded image may take.
inline constexpr int allocationLimitMB = 256;
// Quality of a resized copy in a lossy format.
inline constexpr int quality = 85;

// The horizontal resolution the file itself records (PNG pHYs, JPEG JFIF), in dots per
// inch; nothing when it records none. `head` is the start of the file.
std::optional<double> recordedDensity(std::string_view head);

// One page per readable image of `paths` (others are skipped), each as large as the image
// at its own resolution (72 dpi when the file gives none) to the nearest whole point,
// into "FIRST.pdf" beside the first image. Failure nothing when no image gives a page.
Shelf::ActionResult pdf(const std::vector<std::string>& paths);

// A copy whose longest side is `side` pixels, "NAME SIDE.EXT" beside the image, in the
// image's own format when it can be written, else JPEG. Failure nothing for no image or
// an image no larger than `side`; "cannot read" for an image that cannot be decoded
// (or would take more than the allocation limit).
Shelf::ActionResult resize(const std::string& path, int side);

}  // namespace ShelfImages
