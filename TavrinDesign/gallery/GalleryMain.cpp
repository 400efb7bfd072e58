// Renders the component gallery in light and dark, and each chart component once, into
// PNG files in the folder given, for a person to look at. Runs without a display.
//
//   tavrin-design-gallery OUTPUT_DIR

#include "TavrinDesign/ComponentGallery.hpp"
#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/OffscreenCapture.hpp"
#include "TavrinDesign/gallery/GalleryRenders.hpp"
#include "TavrinDesign/gallery/GallerySamples.hpp"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace TavrinDesign;

bool write(QWidget& widget, Appearance appearance, const GalleryRenders::Render& render, const QDir& folder) {
    CaptureOptions options;
    options.appearance = appearance;  // the widget wears this appearance's palette
    options.verticalMargin = 0;
    options.sizing = CaptureOptions::Sizing::exact;
    options.size = render.size;
    options.scale = 1;
    const QImage image = OffscreenCapture::capture(widget, options);
    const QString path = folder.filePath(QString::fromLatin1(render.file));
    if (image.size() != render.size || !OffscreenCapture::write(image, path.toStdString())) {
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
        written = write(*widget, dark ? Appearance::dark : Appearance::light, GalleryRenders::renders[i], folder) && written;
    }
    return written ? 0 : 1;
}
