/*
 * Parses a "key=value" payload into a command kind with a text or cursor shape. Nothing is carried
 * out here; read() only reports what was asked, and the helpers check the two values that need
 * decoding.
 */
#include "Tavrin_Kelvane/Terminals/PanePrivateCommand.hpp"

#include <QByteArray>
#include <QString>

#include <charconv>

namespace {

// Standard Base64, then UTF-8; "" when either fails.
std::string decodedBadge(std::string_view value) {
    // With the abort option one invalid character fails the whole value instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(value.data(), static_cast<qsizetype>(value.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    QByteArray bytes = *decoded;
    // A round trip through UTF-16 changes any byte sequence that is not UTF-8.
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return {};
    return bytes.toStdString();
}

std::optional<Term::CursorShape> shapeOf(std::string_view value) {
    // std::from_chars does not accept a leading plus sign, so it is removed first and "+1" reads
    // like "1".
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    long number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must use up the whole value: "1x" gives no shape.
    if (error != std::errc{} || end != value.data() + value.size() || value.empty()) return std::nullopt;
    switch (number) {
    case 0: return Term::CursorShape::BlinkingBlock;
    case 1: return Term::CursorShape::BlinkingBar;
    case 2: return Term::CursorShape::BlinkingUnderline;
    default: return std::nullopt;
    }
}

}  // namespace

PanePrivateCommand PanePrivateCommand::read(std::string_view payload) {
    // Bytes that are not UTF-8 read as replacement characters.
    std::string text = QString::fromUtf8(payload.data(), static_cast<qsizetype>(payload.size())).toStdString();
    // Only the first '=' separates, so a value may contain more of them, such as Base64 padding.
    // Without one, the whole text is the key and the value is empty.
    std::size_t equals = text.find('=');
    std::string key = text.substr(0, equals);
    std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    // Keys are matched exactly, case included. An unknown key leaves this command as it was
    // constructed, and no error is raised.
    PanePrivateCommand c;
    if (key == "SetMark") c.kind = Kind::setMark;
    else if (key == "CurrentDir") c.kind = Kind::currentDir, c.value = value;
    else if (key == "SetBadgeFormat") c.kind = Kind::badgeFormat, c.value = decodedBadge(value);
    else if (key == "RequestAttention") c.kind = Kind::requestAttention, c.value = value;
    else if (key == "StealFocus") c.kind = Kind::stealFocus;
    else if (key == "ClearScrollback") c.kind = Kind::clearScrollback;
    else if (key == "CursorShape") c.kind = Kind::cursorShape, c.shape = shapeOf(value);
    return c;
}
