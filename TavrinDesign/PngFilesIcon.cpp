/*
 * Builds an icon from the files that exist and puts off decoding them. The engine starts with file
 * names; each call that needs pixels or sizes goes through read(), which turns the names into an
 * ordinary QIcon once and then hands the request on to it.
 */
#include "TavrinDesign/PngFilesIcon.hpp"

#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace TavrinDesign {

namespace {

class PngFilesEngine : public QIconEngine {
public:
    explicit PngFilesEngine(QStringList files) : files_(std::move(files)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        read().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return read().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return read().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return read().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return read().availableSizes(mode, state);
    }
    // Answered without decoding: pngFilesIcon makes an engine just when at least one file exists.
    // The answer stays false even if no file can be decoded.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TavrinDesign.PngFiles"); }
    // A copy made before the first read carries the names and decodes them itself; a later copy
    // takes the filled icon along.
    QIconEngine* clone() const override { return new PngFilesEngine(*this); }

private:
    // The files as Qt's own pixmap icon, read at the first call.
    const QIcon& read() {
        if (!files_.isEmpty()) {
            // std::as_const keeps the loop from detaching the implicitly shared list.
            for (const QString& file : std::as_const(files_)) {
                QImageReader reader(file, "png");
                reader.setAutoDetectImageFormat(false);
                // A file that can't be decoded is left out, and the other sizes still serve.
                if (const QImage image = reader.read(); !image.isNull()) icon_.addPixmap(QPixmap::fromImage(image));
            }
            // The empty list marks the reading as done, so files that failed are not tried again
            // at each paint.
            files_.clear();
        }
        return icon_;
    }

    QStringList files_;
    QIcon icon_;
};

}  // namespace

QIcon pngFilesIcon(const QStringList& files) {
    QStringList present;
    for (const QString& file : files)
        if (QFile::exists(file)) present << file;
    if (present.isEmpty()) return QIcon();
    // QIcon takes ownership of the engine.
    return QIcon(new PngFilesEngine(std::move(present)));
}

}  // namespace TavrinDesign
