/*
 * Turns scheme texts and terminal cell colours into QColor values. standard() fills a look from
 * the first built-in scheme by way of setSchemeColours(), and cellColour() later reads the palette
 * stored there.
 */
#include "Tavrin_Kelvane/Terminals/PaneLook.hpp"

#include "TermCore/Schemes/SchemeLibrary.hpp"

#include <QFontDatabase>

QColor schemeColor(const std::string& text) {
    // The number holds red, green and blue from the high byte down: 0x1E90FF gives 30, 144, 255.
    auto n = SchemeLibrary::colorNumber(text);
    return QColor::fromRgb(static_cast<int>((n >> 16) & 0xFF), static_cast<int>((n >> 8) & 0xFF),
                           static_cast<int>(n & 0xFF));
}

void setSchemeColours(PaneLook& look, const std::vector<std::string>& ansi, const std::string& foreground,
                      const std::string& background, const std::string& cursor, const std::string& selection) {
    // The loop follows the palette's fixed size, so entries of `ansi` beyond the sixteenth are
    // ignored.
    for (std::size_t i = 0; i < look.palette.size(); ++i)
        look.palette[i] = i < ansi.size() ? schemeColor(ansi[i]) : QColor(Qt::black);
    look.foreground = schemeColor(foreground);
    look.background = schemeColor(background);
    look.cursor = schemeColor(cursor);
    look.selection = schemeColor(selection);
}

PaneLook PaneLook::standard() {
    PaneLook look;
    look.font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    look.font.setPointSizeF(13);
    const auto& schemes = SchemeLibrary::builtIn();
    // Needs at least one built-in scheme, as front() on an empty list is undefined.
    const SchemeLibrary::Entry& scheme = schemes.front();
    setSchemeColours(look, scheme.ansi, scheme.foreground, scheme.background, scheme.cursor, scheme.selection);
    return look;
}

QColor cellColour(const PaneLook& look, const Term::Colour& colour) {
    if (colour.kind == Term::Colour::Rgb) return QColor::fromRgb(colour.r, colour.g, colour.b);
    int i = colour.index();
    if (i < 16) return look.palette[static_cast<std::size_t>(i)];
    if (i < 232) {
        static constexpr int steps[] = {0, 95, 135, 175, 215, 255};
        // Index 110 gives n = 94, whose base-6 digits 2, 3, 4 pick 135, 175, 215.
        int n = i - 16;
        return QColor::fromRgb(steps[n / 36], steps[(n / 6) % 6], steps[n % 6]);
    }
    // The ramp runs from 8 at index 232 to 238 at index 255.
    int grey = 8 + 10 * (i - 232);
    return QColor::fromRgb(grey, grey, grey);
}
