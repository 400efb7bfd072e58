/*
 * Turns image files into new files in two ways: several images drawn onto the pages of one PDF, or
 * one image scaled down. Both decode through a reader prepared the same way, build their output in
 * a work folder beside the source, and end in a shared step that moves the result into place and
 * deletes the folder. PDF page sizes depend on pixel density, which is parsed from the PNG or JPEG
 * header bytes before the decoded image is consulted. An exit taken once the work folder exists
 * has to remove it.
 */
#include "ShelfImages/ShelfImages.hpp"

#include "Platform/Files.hpp"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace ShelfImages {

namespace fs = std::filesystem;

namespace {

// Most significant byte first: 00 00 0B 13 gives 2835. The caller checks that the range lies
// inside `bytes`, and `count` must not exceed 4 or the leading bytes are shifted out. The unsigned
// cast keeps bytes from 0x80 up from being sign-extended into the value.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Walks the chunks from byte 8, just past the PNG signature. A head that ends before a pHYs chunk
// gives nothing.
std::optional<double> pngDensity(std::string_view head) {
    for (std::size_t at = 8; at + 8 <= head.size();) {
        const std::uint32_t length = bigEndian(head, at, 4);
        const std::string_view type = head.substr(at + 4, 4);
        // pHYs has to come before the image data, so there is no point in searching past IDAT.
        if (type == "IDAT" || type == "IEND") return std::nullopt;
        if (type == "pHYs" && length >= 9 && at + 8 + 9 <= head.size()) {
            // The chunk's data begins at +8: four bytes across, four bytes down, then the unit at
            // +16. 2835 per metre gives about 72.01 dpi.
            const std::uint32_t perUnit = bigEndian(head, at + 8, 4);
            if (head[at + 16] != 1 || perUnit == 0) return std::nullopt;  // 1: per metre
            return perUnit * 0.0254;
        }
        // The length counts the data alone; the 12 covers the length field, the type and the
        // checksum.
        at += 12 + static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

// Walks the marker segments from byte 2, just past the start-of-image marker, and gives up where a
// segment does not begin with 0xFF.
std::optional<double> jpegDensity(std::string_view head) {
    for (std::size_t at = 2; at + 4 <= head.size();) {
        if (static_cast<unsigned char>(head[at]) != 0xFF) return std::nullopt;
        const auto marker = static_cast<unsigned char>(head[at + 1]);
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // image data, end
        const std::uint32_t length = bigEndian(head, at + 2, 2);
        // 14 is the length of a JFIF segment without a thumbnail: length 2, identifier 5, version
        // 2, units 1, two densities of 2 each. The explicit 5 keeps the identifier's closing zero
        // in the comparison.
        if (marker == 0xE0 && length >= 14 && at + 4 + 12 <= head.size() && head.substr(at + 4, 5) == std::string_view("JFIF\0", 5)) {
            const auto units = static_cast<unsigned char>(head[at + 11]);
            const std::uint32_t x = bigEndian(head, at + 12, 2);
            if (x == 0) return std::nullopt;
            if (units == 1) return static_cast<double>(x);
            // Dots per centimetre: 118 gives 299.72 dpi. Any other unit, such as 0, states just an
            // aspect ratio and counts as no density.
            if (units == 2) return x * 2.54;
            return std::nullopt;
        }
        // A segment's length includes its own two bytes, so only the two marker bytes are added.
        at += 2 + length;
    }
    return std::nullopt;
}

std::string fileHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(1 << 16, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 64 KiB is cut to what was read; one that cannot be opened gives an empty
    // head, in which no density is found.
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

// The resolution of an image read from `path`: what the file records, else what the
// reader found when it differs from the reader's default (which stands for none), else 72.
double densityOf(const std::string& path, const QImage& image) {
    if (std::optional<double> recorded = recordedDensity(fileHead(path))) return *recorded;
    // A fresh image carries the default density, so comparing with one avoids assuming its value.
    const int unset = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterX() != unset) return image.dotsPerMeterX() * 0.0254;
    return 72;
}

QImageReader* prepared(QImageReader& reader) {
    // The limit is a static setting shared by every QImageReader in the process, so it is set
    // again before each use here.
    QImageReader::setAllocationLimit(allocationLimitMB);
    reader.setAutoTransform(true);
    return &reader;
}

QString qtPath(const fs::path& path) { return QString::fromStdString(path.string()); }

void removeTree(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Moves `built` to the free name for `wanted` and removes the work folder either way.
Shelf::ActionResult finish(const fs::path& work, const fs::path& built, const fs::path& wanted) {
    // The move has to come first, because `built` lies inside the folder that is then removed.
    std::optional<fs::path> placed = Shelf::place(built, wanted);
    removeTree(work);
    if (!placed) return Shelf::ActionResult::failure(Shelf::ActionError::failed("cannot write"));
    return Shelf::ActionResult::made(*placed);
}

}  // namespace

std::optional<double> recordedDensity(std::string_view head) {
    if (head.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) return pngDensity(head);
    if (head.substr(0, 2) == std::string_view("\xFF\xD8", 2)) return jpegDensity(head);
    return std::nullopt;
}

Shelf::ActionResult pdf(const std::vector<std::string>& paths) {
    std::vector<std::string> images;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(images), [](const std::string& p) { return Shelf::isImage(p); });
    if (images.empty()) return Shelf::ActionResult::failure(Shelf::ActionError::nothing());
    const fs::path first(images.front());
    // The first image by extension names the PDF and picks its folder, even if it later turns out
    // to be unreadable and gets no page.
    const fs::path wanted = first.parent_path() / (Shelf::splitExtension(first.filename().string()).first + ".pdf");
    const fs::path work = Shelf::workFolder(first.parent_path());
    if (work.empty()) return Shelf::ActionResult::failure(Shelf::ActionError::failed("cannot write"));
    const fs::path built = work / "document.pdf";

    bool written = true;
    int pages = 0;
    {
        // The writer and painter live in their own scope, so both are closed before the file is
        // moved or its folder removed.
        QPdfWriter writer(qtPath(built));
        writer.setResolution(72);  // painter units are points
        writer.setCreator(QStringLiteral("Tavrin Kelvane"));
        QPainter painter;
        for (const std::string& path : images) {
            QImageReader reader(QString::fromStdString(path));
            const QImage image = prepared(reader)->read();
            // `pages` stays as it was, so the next readable image still begins the painter if none
            // has yet.
            if (image.isNull()) continue;
            const double dpi = densityOf(path, image);
            // 3000 by 2000 pixels at 300 dpi make a page of 720 by 480 points. The horizontal
            // density serves both directions.
            const QSizeF points(image.width() * 72.0 / dpi, image.height() * 72.0 / dpi);
            const QPageSize size(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
            // The layout is set before the page it applies to is started, by begin() for the first
            // and newPage() for the rest. Portrait keeps width and height as given, even for a
            // wide image.
            writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            if (pages == 0) {
                if (!painter.begin(&writer)) {
                    written = false;
                    break;
                }
            } else if (!writer.newPage()) {
                written = false;
                break;
            }
            // The PDF writer's pages are whole points: the image fills the page it made.
            painter.drawImage(QRectF(writer.pageLayout().fullRectPoints()), image);
            ++pages;
        }
        // Ending the painter finishes the document, so a failure here counts as a failed write. It
        // is inactive when no page was begun.
        if (painter.isActive() && !painter.end()) written = false;
    }
    if (!written) {
        removeTree(work);
        return Shelf::ActionResult::failure(Shelf::ActionError::failed("cannot write"));
    }
    if (pages == 0) {
        removeTree(work);
        return Shelf::ActionResult::failure(Shelf::ActionError::nothing());
    }
    return finish(work, built, wanted);
}

Shelf::ActionResult resize(const std::string& path, int side) {
    if (!Shelf::isImage(path) || side < 1) return Shelf::ActionResult::failure(Shelf::ActionError::nothing());
    QImageReader reader(QString::fromStdString(path));
    prepared(reader);
    const QByteArray format = reader.format();
    if (!reader.canRead() || format.isEmpty()) return Shelf::ActionResult::failure(Shelf::ActionError::nothing());
    const QSize size = reader.size();
    // An unknown size counts as 0, so any `side` is then refused. A quarter turn from the
    // orientation swaps the sides but leaves the longest unchanged, so the check can run before
    // decoding.
    const int longest = size.isValid() ? std::max(size.width(), size.height()) : 0;
    if (side >= longest) return Shelf::ActionResult::failure(Shelf::ActionError::nothing());
    const QImage full = reader.read();
    if (full.isNull()) return Shelf::ActionResult::failure(Shelf::ActionError::failed("cannot read"));
    // The square is a bounding box: 4000 by 3000 with a side of 1000 becomes 1000 by 750.
    const QImage small = full.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (small.isNull()) return Shelf::ActionResult::failure(Shelf::ActionError::failed("cannot read"));

    const fs::path source(path);
    const auto [stem, extension] = Shelf::splitExtension(source.filename().string());
    const std::string base = stem + " " + std::to_string(side);
    const bool ownFormat = QImageWriter::supportedImageFormats().contains(format);
    // For a side of 1000, "photo.png" becomes "photo 1000.png"; if its format cannot be written,
    // "photo 1000.jpg".
    const fs::path wanted =
        source.parent_path() / (ownFormat ? (extension.empty() ? base : base + "." + extension) : base + ".jpg");
    const fs::path work = Shelf::workFolder(source.parent_path());
    if (work.empty()) return Shelf::ActionResult::failure(Shelf::ActionError::failed("cannot write"));
    const fs::path built = work / "image";
    // The format is passed explicitly because the work file's name has no extension to infer it
    // from.
    QImageWriter writer(qtPath(built), ownFormat ? format : QByteArray("jpeg"));
    writer.setQuality(quality);
    if (!writer.write(small)) {
        removeTree(work);
        return Shelf::ActionResult::failure(Shelf::ActionError::failed("cannot write"));
    }
    return finish(work, built, wanted);
}

}  // namespace ShelfImages
