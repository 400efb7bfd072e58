#pragma once
// The pictures the gallery program writes, and their sizes in pixels.

#include <QSize>
#include <QString>

#include <array>

namespace TavrinDesign::GalleryRenders {

struct Render {
    const char* file;
    QSize size;
};

inline constexpr QSize popoverSize{360, 340};

inline constexpr std::array<Render, 6> renders = {{
    {"gallery-light.png", popoverSize},
    {"gallery-dark.png", popoverSize},
    {"dial.png", QSize(240, 240)},
    {"scale.png", QSize(320, 48)},
    {"trace-strip.png", QSize(360, 96)},
    {"history-line.png", QSize(360, 44)},
}};

}  // namespace TavrinDesign::GalleryRenders
