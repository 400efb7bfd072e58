/*
 * Builds small image files in a temporary folder, passes them to ShelfImages::pdf, resize and
 * recordedDensity, and checks both the returned result and what is on disk. Inputs come from Qt's
 * writers where these suffice; the helpers assemble by hand, byte by byte, what Qt does not write,
 * such as a GIF or a PNG with a false size. Results are read back by other means, pdfinfo and
 * pdfimages for PDFs and QImageReader for images. Several tests compare the folder's whole list of
 * names, so a leftover file fails them too.
 */
#include "ShelfImages/ShelfImages.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <regex>

namespace shelfImagesTest {
namespace {

namespace fs = std::filesystem;

// A dpi of 0 asks for a file without density. Only PNG is handled that way: a JPEG saved with 0
// keeps whatever Qt writes.
void saveImage(const fs::path& file, int width, int height, const char* format, double dpi = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (dpi > 0) {
        // Qt stores whole dots per metre, so adding 0.5 rounds to nearest: 300 / 0.0254 is
        // 11811.02, stored as 11811, which reads back as 299.9994 dpi.
        image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
        image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    }
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format)) << file;
    if (dpi > 0 || std::string_view(format) != "PNG") return;
    // Qt's PNG writer always records a density: without one, the chunk goes.
    std::string png = Files::read(file).value_or("");
    // The walk starts behind the 8-byte PNG signature. A chunk is 4 bytes of length, 4 of type,
    // the data and 4 of CRC, hence the step of 12 + length.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(png[at]) << 24 |
                                                            static_cast<unsigned char>(png[at + 1]) << 16 |
                                                            static_cast<unsigned char>(png[at + 2]) << 8 |
                                                            static_cast<unsigned char>(png[at + 3]));
        // After an erase the next chunk has moved to the same offset, so the position advances
        // only when nothing was removed. Each CRC covers its own chunk alone, so the remaining
        // chunks stay valid.
        if (png.compare(at + 4, 4, "pHYs") == 0) png.erase(at, 12 + length);
        else at += 12 + length;
    }
    ASSERT_TRUE(Files::writeAtomically(file, png));
}

// Directory iteration has no defined order; sorting lets the tests compare with a fixed list.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// "W x H" of each page as pdfinfo reports it, in points.
std::vector<std::string> pageSizes(const fs::path& pdf) {
    // Given a page range, pdfinfo prints one numbered size line per page, the form the pattern
    // below expects. It stops at the last page when there are fewer than 99.
    const Bounded::Result info = Bounded::run("/usr/bin/pdfinfo", {"-f", "1", "-l", "99", pdf.string()}, 60);
    EXPECT_EQ(info.status, 0) << info.errors;
    std::vector<std::string> out;
    const std::regex line(R"(Page +\d+ size: +([0-9.]+ x [0-9.]+) pts)");
    for (auto it = std::sregex_iterator(info.output.begin(), info.output.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// The CRC-32 that PNG readers check, bit by bit with the reflected polynomial.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Most significant byte first, as PNG wants it: 60000 is 0xEA60 and gives 00 00 EA 60.
std::string bigEndian32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts the data alone, while the CRC covers type and data. An empty chunk such as
// IEND therefore has length 0 and still a CRC.
std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian32(crc32(type + data));
}

// A PNG whose header claims 60000 x 60000 RGBA pixels (14 GB decoded), a few bytes long.
std::string hugePng() {
    // After width and height come 8 bits per channel, colour type 6 (RGBA) and three zero bytes.
    // The explicit length 5 keeps those zeros, at which a plain C string would end.
    const std::string ihdr = bigEndian32(60000) + bigEndian32(60000) + std::string("\x08\x06\x00\x00\x00", 5);
    // qCompress puts a 4-byte size before the zlib stream, which PNG does not have, so it is cut
    // off. A row is one filter byte plus 60000 * 4 bytes, 240001.
    const QByteArray zeros = qCompress(QByteArray(240001, '\0')).mid(4);  // one row, as zlib data
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", std::string(zeros.constData(), static_cast<std::size_t>(zeros.size()))) + pngChunk("IEND", "");
}

// A 4 x 2 GIF of one colour (Qt reads GIF, it does not write it): every code is 3 bits,
// a clear code before each pixel keeps the table from growing.
std::string smallGif() {
    // The final 2 is the minimum code size: colours take codes 0 to 3, 4 clears the table, 5 ends
    // the data, and codes start at 3 bits.
    std::string out = std::string("GIF89a\x04\x00\x02\x00\x80\x00\x00", 13) + std::string("\x00\x80\x80\xff\xff\xff", 6) +
                      std::string(",\x00\x00\x00\x00\x04\x00\x02\x00\x00\x02", 11);
    std::vector<int> codes;
    for (int i = 0; i < 8; ++i) codes.insert(codes.end(), {4, 0});
    codes.push_back(5);
    std::string data;
    unsigned bits = 0, count = 0;
    for (int code : codes) {
        // Codes are packed from the lowest bit up. 4, 0, 4 make 4 + (4 << 6) = 260 in 9 bits: byte
        // 0x04 goes out and one bit, 1, waits for the next code.
        bits |= static_cast<unsigned>(code) << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) data += static_cast<char>(bits & 0xFF);
    // 17 codes of 3 bits are 51 bits, so 7 bytes, which fit one sub-block with its single length
    // byte. The zero byte added next ends the sub-blocks, and ';' ends the file.
    out += static_cast<char>(data.size());
    out += data;
    out += std::string("\x00;", 2);
    return out;
}

TEST(ShelfPdf, OnePagePerImageAtItsOwnResolution) {
    TestFolder folder;
    saveImage(folder / "plain.png", 200, 100, "PNG");
    std::ofstream(folder / "notes.txt") << "text";
    saveImage(folder / "photo.jpg", 3000, 2000, "JPEG", 300);
    saveImage(folder / "odd.jpg", 1001, 501, "JPEG", 300);
    std::ofstream(folder / "broken.png") << "not a png";
    // The text file and the broken PNG stand between good images: they must be skipped without
    // failing the call, and the pages must keep the order given here, not that of the names.
    const std::vector<std::string> given = {(folder / "plain.png").string(), (folder / "notes.txt").string(),
                                            (folder / "broken.png").string(), (folder / "photo.jpg").string(),
                                            (folder / "odd.jpg").string()};

    Shelf::ActionResult made = ShelfImages::pdf(given);
    ASSERT_TRUE(made.ok()) << made.error->text;
    EXPECT_EQ(made.file, folder / "plain.pdf");
    // No density in the PNG: a point per pixel. 3000 x 2000 at 300 dpi: 10 x 6.67 inches.
    // 1001 x 501 at 300 dpi (240.24 x 120.24) to whole points.
    EXPECT_EQ(pageSizes(made.file), (std::vector<std::string>{"200 x 100", "720 x 480", "240 x 120"}));
    // The photo keeps all its pixels on its page.
    const Bounded::Result images = Bounded::run("/usr/bin/pdfimages", {"-list", made.file.string()}, 60);
    // The first columns are page, number, type, width and height. Anchoring 2 to the start of a
    // line ties the size to the second page, the photo's.
    EXPECT_TRUE(std::regex_search(images.output, std::regex(R"((^|\n) *2 +[0-9]+ +image +3000 +2000 )"))) << images.output;
    // A second run leaves the first PDF alone and takes the next free name.
    EXPECT_EQ(ShelfImages::pdf(given).file, folder / "plain 2.pdf");

    // No image, or no image that reads: nothing, and no file left behind.
    EXPECT_EQ(ShelfImages::pdf({(folder / "notes.txt").string()}).error, Shelf::ActionError::nothing());
    EXPECT_EQ(ShelfImages::pdf({(folder / "broken.png").string()}).error, Shelf::ActionError::nothing());
    EXPECT_EQ(ShelfImages::pdf({}).error, Shelf::ActionError::nothing());
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"broken.png", "notes.txt", "odd.jpg", "photo.jpg", "plain 2.pdf", "plain.pdf", "plain.png"}));
}

TEST(ShelfPdf, ReadsTheDensityTheFileRecords) {
    TestFolder folder;
    struct Case {
        const char* name;
        const char* format;
        double dpi;
        std::optional<double> recorded;
    } cases[] = {
        {"a.png", "PNG", 300, 299.9994},  // PNG keeps dots per metre
        {"b.png", "PNG", 0, std::nullopt}, {"c.jpg", "JPEG", 300, 300}, {"d.jpg", "JPEG", 96, 96},
    };
    for (const Case& c : cases) {
        saveImage(folder / c.name, 10, 10, c.format, c.dpi);
        const std::optional<double> recorded = ShelfImages::recordedDensity(Files::read(folder / c.name).value_or(""));
        ASSERT_EQ(recorded.has_value(), c.recorded.has_value()) << c.name;
        if (recorded) {
            // One dot per metre is about 0.025 dpi, so this tolerance still catches a density that
            // is off by a single unit.
            EXPECT_NEAR(*recorded, *c.recorded, 0.001) << c.name;
        }
    }
    // A JPEG written without density (JFIF units 0) records none.
    std::string jpeg = Files::read(folder / "c.jpg").value_or("");
    ASSERT_GT(jpeg.size(), 14u);
    // Byte 13 is the units field: 2 bytes of start marker, 2 of segment marker, 2 of length, 5 of
    // "JFIF" with its zero, and 2 of version come before it.
    jpeg[13] = 0;
    EXPECT_FALSE(ShelfImages::recordedDensity(jpeg));
    EXPECT_FALSE(ShelfImages::recordedDensity("GIF89a"));
}

TEST(ShelfResize, WritesASmallerCopyBesideTheImage) {
    TestFolder folder;
    saveImage(folder / "beach.png", 4000, 3000, "PNG");
    const std::string beach = (folder / "beach.png").string();

    Shelf::ActionResult made = ShelfImages::resize(beach, 1024);
    ASSERT_TRUE(made.ok()) << made.error->text;
    EXPECT_EQ(made.file, folder / "beach 1024.png");
    QImageReader reader(QString::fromStdString(made.file.string()));
    EXPECT_EQ(reader.format(), QByteArray("png"));
    // The number is the longer side, and the other follows in proportion: 3000 * 1024 / 4000 =
    // 768.
    EXPECT_EQ(reader.size(), QSize(1024, 768));
    EXPECT_EQ(ShelfImages::resize(beach, 1024).file, folder / "beach 1024 2.png");

    // A side equal to or above the image's longer one, or zero, gives no copy: images are not
    // enlarged.
    for (int side : {4000, 5000, 0}) EXPECT_EQ(ShelfImages::resize(beach, side).error, Shelf::ActionError::nothing()) << side;
    // Not an image by its name: not opened, although it is one.
    fs::copy_file(beach, folder / "beach.data");
    EXPECT_EQ(ShelfImages::resize((folder / "beach.data").string(), 10).error, Shelf::ActionError::nothing());
    EXPECT_EQ(ShelfImages::resize((folder / "missing.png").string(), 10).error, Shelf::ActionError::nothing());

    // A format that is read but not written: the copy is a JPEG.
    ASSERT_TRUE(Files::writeAtomically(folder / "anim.gif", smallGif()));
    Shelf::ActionResult gif = ShelfImages::resize((folder / "anim.gif").string(), 2);
    ASSERT_TRUE(gif.ok()) << gif.error->text;
    // The 2 in this name is the requested side, not a counter for a name already taken.
    EXPECT_EQ(gif.file, folder / "anim 2.jpg");
    EXPECT_EQ(QImageReader(QString::fromStdString(gif.file.string())).size(), QSize(2, 1));
}

TEST(ShelfResize, AppliesTheOrientationTheFileRecords) {
    TestFolder folder;
    // Stored 400 x 200, at 72 dpi, with the EXIF orientation "turn 90 degrees clockwise".
    saveImage(folder / "turned.jpg", 400, 200, "JPEG", 72);
    std::string jpeg = Files::read(folder / "turned.jpg").value_or("");
    ASSERT_EQ(jpeg.substr(6, 4), "JFIF");
    // The segment's length field, at offset 4, counts itself but not the marker before it, so the
    // segment ends at 4 + length: a length of 16 gives 20.
    const std::size_t afterJfif = 4 + (static_cast<unsigned char>(jpeg[4]) << 8 | static_cast<unsigned char>(jpeg[5]));
    // The length 0x22 is 34, the 36 bytes less the marker. The literal is split before "Exif"
    // because E is a hexadecimal digit and would be read into the escape.
    const std::string exif("\xFF\xE1\x00\x22" "Exif\0\0" "MM\0\x2A\0\0\0\x08" "\0\x01"
                           "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0" "\0\0\0\0", 36);
    jpeg.insert(afterJfif, exif);
    ASSERT_TRUE(Files::writeAtomically(folder / "turned.jpg", jpeg));
    // Shows that Qt understands the spliced header, so a failure further down concerns ShelfImages
    // and not this input.
    ASSERT_EQ(QImageReader(QString::fromStdString((folder / "turned.jpg").string())).transformation(),
              QImageIOHandler::TransformationRotate90);

    Shelf::ActionResult made = ShelfImages::resize((folder / "turned.jpg").string(), 100);
    ASSERT_TRUE(made.ok()) << made.error->text;
    QImageReader plain(QString::fromStdString(made.file.string()));
    plain.setAutoTransform(false);
    // Turned, the image is 200 x 400, so a longer side of 100 gives 50 x 100. With automatic
    // turning off, this is the size of the stored pixels.
    EXPECT_EQ(plain.size(), QSize(50, 100));
    Shelf::ActionResult page = ShelfImages::pdf({(folder / "turned.jpg").string()});
    ASSERT_TRUE(page.ok()) << page.error->text;
    EXPECT_EQ(pageSizes(page.file), std::vector<std::string>{"200 x 400"});
}

TEST(ShelfResize, RefusesAnImageBeyondTheAllocationLimit) {
    TestFolder folder;
    ASSERT_TRUE(Files::writeAtomically(folder / "huge.png", hugePng()));
    // The header alone can be read, so the refusals below come from decoding. resize reports that
    // as a failure, while pdf skips the image and has nothing left.
    EXPECT_EQ(QImageReader(QString::fromStdString((folder / "huge.png").string())).size(), QSize(60000, 60000));
    EXPECT_EQ(ShelfImages::resize((folder / "huge.png").string(), 1024).error, Shelf::ActionError::failed("cannot read"));
    EXPECT_EQ(ShelfImages::pdf({(folder / "huge.png").string()}).error, Shelf::ActionError::nothing());
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"huge.png"});
}

}  // namespace
}  // namespace shelfImagesTest
