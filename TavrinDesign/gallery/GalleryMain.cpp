// Renders the component gallery in light and dark, and each chart component once, into
// PNG files in the folder given, for a person to look at. Runs without a display.
//
//   tavrin-design-gallery OUTPUT_DIR

#include "TavrinDesign/ComponentGallery.hpp"
#include "TavrinDesign/ControlPalette.hpp"
#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/gallery/GalleryRenders.hpp"
#include "TavrinDesign/gallery/GallerySamples.hpp"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace TavrinDesign;

QPalette lightPalette() { return controlPalette(Appearance::light); }
QPalette darkPalette() { return controlPalette(Appearance::dark); }

bool write(QWidget& widget, const QPalette& palette, const GalleryRenders::Render& render, const QDir& folder) {
    widget.setPalette(palette);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(render.size);
    widget.show();
    const QImage image = widget.grab().toImage();
    widget.hide();
    const QString path = folder.filePath(QString::fromLatin1(render.file));
    if (image.size() != render.size || !image.save(path, "PNG")) {
        std::fprintf(stderr, "tavrin-design-gallery: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    useControlStyle(application);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrin-design-gallery OUTPUT_DIR\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tavrin-design-gallery: cannot make %s\n", argv[1]);
        return 1;
    }

    // One maker per picture, in the order of GalleryRenders::renders; the second is dark.
    const std::function<std::unique_ptr<QWidget>()> makers[] = {
        [] { return std::make_unique<TavrinGallery::KelvanePopover>(); },
        [] { return std::make_unique<TavrinGallery::KelvanePopover>(); },
        GallerySamples::sampleDial,
        GallerySamples::sampleScale,
        GallerySamples::sampleTraceStrip,
        GallerySamples::sampleHistoryLine,
    };
    static_assert(sizeof(makers) / sizeof(makers[0]) == GalleryRenders::renders.size());
    bool written = true;
    for (std::size_t i = 0; i < GalleryRenders::renders.size(); ++i) {
        const auto widget = makers[i]();
        const bool dark = i == 1;
        written = write(*widget, dark ? darkPalette() : lightPalette(), GalleryRenders::renders[i], folder) && written;
    }
    return written ? 0 : 1;
}
