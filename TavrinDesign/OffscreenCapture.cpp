#include "TavrinDesign/OffscreenCapture.hpp"

#include "TavrinDesign/ControlPalette.hpp"
#include "TavrinDesign/ValueMotion.hpp"

#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QLayout>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace TavrinDesign {

QPalette paletteOf(Appearance appearance) { return controlPalette(appearance); }

namespace {

double scaleOf(const CaptureOptions& options) {
    if (options.scale > 0) return options.scale;
    if (const char* factor = std::getenv("QT_SCALE_FACTOR"); factor && *factor) {
        char* end = nullptr;
        const double value = std::strtod(factor, &end);
        if (end != factor && value > 0) return value;
    }
    return 1.0;
}

void size(QWidget& view, const CaptureOptions& options) {
    switch (options.sizing) {
    case CaptureOptions::Sizing::natural:
        // Not adjustSize(): it holds a window to two thirds of the screen, and offscreen
        // windows have a small one.
        view.ensurePolished();
        if (QLayout* layout = view.layout()) layout->activate();
        view.resize(view.sizeHint().expandedTo(view.minimumSize()));
        break;
    case CaptureOptions::Sizing::heightForWidth: {
        const int width = options.size.width();
        // A shown window is given its width once: asking again makes the platform complain.
        if (view.minimumWidth() != width || view.maximumWidth() != width) view.setFixedWidth(width);
        view.adjustSize();
        // A view whose height follows its width is measured at the width it is given.
        if (view.hasHeightForWidth()) view.resize(width, view.heightForWidth(width));
        break;
    }
    case CaptureOptions::Sizing::exact:
        view.resize(options.size);
        break;
    }
}

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

void OffscreenCapture::settle(double seconds) {
    if (seconds > 0) {
        runFor(static_cast<int>(seconds * 1000));
        return;
    }
    // A few rounds: work done in one round often posts more (a layout after a model change,
    // a deferred delete after a close).
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

QImage OffscreenCapture::capture(QWidget& view, const CaptureOptions& options) {
    const bool shownHere = view.isWindow() && !view.isVisible();
    if (shownHere) {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.setPalette(paletteOf(options.appearance));
    }
    size(view, options);
    if (shownHere) view.show();
    settle(options.settle);
    if (options.motionWait > 0) {
        QElapsedTimer waited;
        waited.start();
        while (TavrinValueMotion::movingNow() > 0 && waited.elapsed() < options.motionWait * 1000) runFor(50);
    }
    // What settling published may have changed what the view wants.
    if (options.sizing != CaptureOptions::Sizing::exact) size(view, options);
    settle(0);

    // The window's own drawing surface is not what is captured (the view paints afresh
    // into the picture): it goes before the picture is made, so a large window is not
    // held twice. A later paint of the window makes it again.
    if (view.isWindow())
        if (QBackingStore* store = view.backingStore()) store->resize(QSize(1, 1));

    const int strip = options.title ? CaptureOptions::titleStripHeight : 0;
    const QSize logical(view.width() + 2 * options.sideMargin, view.height() + 2 * options.verticalMargin + strip);
    const double scale = scaleOf(options);
    QImage image(QSize(qRound(logical.width() * scale), qRound(logical.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    const QColor window = paletteOf(options.appearance).color(QPalette::Window);
    image.fill(options.background.value_or(window));
    {
        QPainter painter(&image);
        if (options.title) {
            const QRect bar(0, 0, logical.width(), strip);
            painter.fillRect(bar, window.darker(105));
            QFont font = view.font();
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(paletteOf(options.appearance).color(QPalette::WindowText));
            painter.drawText(bar, Qt::AlignCenter, *options.title);
        }
        view.render(&painter, QPoint(options.sideMargin, options.verticalMargin + strip), QRegion(),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    if (shownHere) view.hide();
    return image;
}

bool OffscreenCapture::write(const QImage& image, const std::filesystem::path& file) {
    if (image.isNull()) return false;
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (!image.save(&out, "PNG")) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool OffscreenCapture::capture(QWidget& view, const CaptureOptions& options, const std::filesystem::path& file) {
    return write(capture(view, options), file);
}

}  // namespace TavrinDesign
