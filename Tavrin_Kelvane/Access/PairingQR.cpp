/*
 * Encodes the text with libqrencode and paints the dark modules as black squares onto a white
 * image.
 */
#include "Tavrin_Kelvane/Access/PairingQR.hpp"

#include <qrencode.h>

#include <memory>

namespace PairingQR {

QImage image(const std::string& text) {
    // Version 0 lets the library pick the smallest code that fits; the deleter frees it on every
    // return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return {};
    const int modules = code->width;
    // 21 modules give (21 + 2 * 4) * 8 = 232 pixels.
    const int side = (modules + 2 * quietModules) * modulePixels;
    QImage picture(side, side, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The low bit of each byte is the module's colour: 1 dark.
            if (!(code->data[y * modules + x] & 1)) continue;
            const int left = (x + quietModules) * modulePixels;
            const int top = (y + quietModules) * modulePixels;
            for (int row = top; row < top + modulePixels; ++row) {
                uchar* line = picture.scanLine(row);
                // Grayscale8 has one byte per pixel, so columns are byte offsets.
                std::fill(line + left, line + left + modulePixels, uchar{0});
            }
        }
    }
    return picture;
}

}  // namespace PairingQR
