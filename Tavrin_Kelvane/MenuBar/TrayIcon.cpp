/*
 * Wraps a label in an icon engine that lays it out anew for each size, instead of scaling one
 * finished picture. trayIcon tints the image once, and pixmap goes through paint, so both ways of
 * asking give the same drawing.
 */
#include "Tavrin_Kelvane/MenuBar/TrayIcon.hpp"

#include "Tavrin_Kelvane/MenuBar/TemplateImage.hpp"
#include "Tavrin_Kelvane/MenuBar/TrayFit.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

class TrayLabelEngine : public QIconEngine {
public:
    TrayLabelEngine(QImage whole, ShortLabel shortLabel, QColor foreground)
        : whole_(std::move(whole)), shortLabel_(std::move(shortLabel)), foreground_(foreground) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        paintTrayLabel(*painter, rect, whole_, shortLabel_, foreground_);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // An empty size gives a null image, which cannot be painted on. A new image's pixels are
        // uninitialised, hence the transparent fill before drawing.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return {};
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }

    // Whatever the room, the label fills it.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // Counted in the image's own pixels, not divided by its device pixel ratio.
        const int side = std::max(whole_.width(), whole_.height());
        return {QSize(side, side)};
    }

    QString key() const override { return QStringLiteral("TrayLabel"); }
    QIconEngine* clone() const override { return new TrayLabelEngine(whole_, shortLabel_, foreground_); }

private:
    QImage whole_;
    ShortLabel shortLabel_;
    QColor foreground_;
};

}  // namespace

QIcon trayIcon(const QImage& whole, const ShortLabel& shortLabel, const QColor& foreground) {
    if (whole.isNull()) return {};
    // QIcon takes ownership of the engine. The image is tinted here because paintTrayLabel draws
    // it as it is.
    return QIcon(new TrayLabelEngine(templateImage(whole, foreground), shortLabel, foreground));
}
