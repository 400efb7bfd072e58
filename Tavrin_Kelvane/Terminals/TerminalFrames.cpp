/*
 * Resolves the stored frame and dimming flags into a TerminalFrames value, and provides two
 * helpers that mix and classify colours.
 */
#include "Tavrin_Kelvane/Terminals/TerminalFrames.hpp"

TerminalFrames TerminalFrames::read(const UserDefaults& defaults, std::optional<bool> framesOverride) {
    TerminalFrames f;
    // An override wins even when it is false; the stored flag is then not read.
    f.framesEnabled = framesOverride ? *framesOverride : defaults.flag("terminalFrames").value_or(true);
    f.dimInactive = defaults.flag("terminalDimInactive").value_or(true);
    return f;
}

QColor blendColor(const QColor& a, const QColor& b, double fraction) {
    QColor x = a.toRgb(), y = b.toRgb();
    // Linear in each channel, alpha included: 0.2 towards 0.6 by 0.25 gives 0.3.
    auto mix = [fraction](double p, double q) { return p + (q - p) * fraction; };
    return QColor::fromRgbF(static_cast<float>(mix(x.redF(), y.redF())), static_cast<float>(mix(x.greenF(), y.greenF())),
                            static_cast<float>(mix(x.blueF(), y.blueF())), static_cast<float>(mix(x.alphaF(), y.alphaF())));
}

bool isDarkColor(const QColor& color) {
    QColor c = color.toRgb();
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF() < 0.5;
}
