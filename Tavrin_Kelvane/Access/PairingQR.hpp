#pragma once
// The QR code of a pairing link, for a phone's camera: error correction M, each module 8
// pixels square, black on white with a quiet zone of four modules around it.

#include <QImage>

#include <string>

namespace PairingQR {

inline constexpr int modulePixels = 8;
inline constexpr int quietModules = 4;
// The side the code is drawn at, without smoothing.
inline constexpr int shownSide = 180;

// The code of the UTF-8 text; a null image when no code holds it.
QImage image(const std::string& text);

}  // namespace PairingQR
