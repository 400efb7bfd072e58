/*
 * Builds the control colours of one appearance from a fixed table, plus the fill and text of a
 * prominent button. controlPalette spreads the table over the palette's three groups, with muted
 * values for most roles of the disabled one. The selection colour is not in the table: it comes
 * from prominentFill, so selections and prominent buttons match. prominentFill in turn measures
 * itself against prominentText, so a change of that text colour can move the fill and the
 * selection too.
 */
#include "TavrinDesign/ControlPalette.hpp"

#include "TavrinDesign/Contrast.hpp"
#include "TavrinDesign/DesignTokens.hpp"

namespace TavrinDesign {
namespace {

// One appearance's colours, by what they are for.
struct Colours {
    // Both lists in coloursOf fill these 17 members by position. All are QColor, so a changed
    // order still compiles and silently swaps colours.
    QColor window, text, base, alternateBase, button, edge, light, dark;
    QColor disabledText, disabledButton, disabledBase, disabledEdge;
    QColor link, visitedLink, placeholder, toolTipBase, toolTipText;
};

Colours coloursOf(Appearance appearance) {
    if (appearance == Appearance::dark) {
        return {QColor(30, 30, 30),    QColor(242, 242, 242), QColor(42, 42, 44),    QColor(50, 50, 52),
                QColor(58, 58, 60),    QColor(124, 124, 128), QColor(84, 84, 88),    QColor(16, 16, 16),
                QColor(168, 168, 168), QColor(44, 44, 46),    QColor(36, 36, 38),    QColor(96, 96, 100),
                QColor(77, 163, 255),  QColor(191, 140, 255), QColor(152, 152, 157), QColor(58, 58, 60),
                QColor(242, 242, 242)};
    }
    return {QColor(236, 236, 236), QColor(29, 29, 31),    QColor(255, 255, 255), QColor(245, 245, 245),
            QColor(255, 255, 255), QColor(128, 128, 132), QColor(255, 255, 255), QColor(160, 160, 164),
            QColor(102, 102, 102), QColor(244, 244, 244), QColor(244, 244, 244), QColor(176, 176, 180),
            QColor(0, 88, 184),    QColor(110, 50, 170),  QColor(110, 110, 115), QColor(255, 255, 255),
            QColor(29, 29, 31)};
}

}  // namespace

QColor prominentText(Appearance) { return Qt::white; }

QColor prominentFill(Appearance appearance) {
    QColor fill = TavrinTokens::accent(TavrinTokens::App::kelvane).resolved(appearance);
    // Darkening gains contrast only because the text is white. Each step divides the HSV value by
    // 1.04, so 40 steps can take it down to about a fifth (1.04^40 is about 4.8); a fill that
    // reads already is not darkened.
    for (int step = 0; step < 40 && contrastRatio(prominentText(appearance), fill) < readableContrast; ++step)
        fill = fill.darker(104);
    // Whole 8-bit channels, as a drawing holds them.
    return QColor(fill.rgb());
}

QPalette controlPalette(Appearance appearance) {
    const Colours c = coloursOf(appearance);
    QPalette palette;
    // Active and Inactive get equal colours, so controls look the same when their window loses the
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, off ? c.disabledText : c.text);
        palette.setColor(group, QPalette::Base, off ? c.disabledBase : c.base);
        // Disabled, both row colours are one, so a list loses its stripes.
        palette.setColor(group, QPalette::AlternateBase, off ? c.disabledBase : c.alternateBase);
        palette.setColor(group, QPalette::Text, off ? c.disabledText : c.text);
        palette.setColor(group, QPalette::Button, off ? c.disabledButton : c.button);
        palette.setColor(group, QPalette::ButtonText, off ? c.disabledText : c.text);
        palette.setColor(group, QPalette::BrightText, appearance == Appearance::dark ? c.text : QColor(Qt::white));
        palette.setColor(group, QPalette::Light, c.light);
        palette.setColor(group, QPalette::Midlight, off ? c.disabledButton : c.button);
        // ControlStyle takes the edges of plain buttons, unfocused fields and unmarked boxes from
        // this role.
        palette.setColor(group, QPalette::Mid, off ? c.disabledEdge : c.edge);
        palette.setColor(group, QPalette::Dark, c.dark);
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        palette.setColor(group, QPalette::Highlight, off ? c.disabledButton : prominentFill(appearance));
        palette.setColor(group, QPalette::HighlightedText, off ? c.disabledText : prominentText(appearance));
        palette.setColor(group, QPalette::Link, off ? c.disabledText : c.link);
        palette.setColor(group, QPalette::LinkVisited, off ? c.disabledText : c.visitedLink);
        palette.setColor(group, QPalette::PlaceholderText, off ? c.disabledText : c.placeholder);
        palette.setColor(group, QPalette::ToolTipBase, c.toolTipBase);
        palette.setColor(group, QPalette::ToolTipText, c.toolTipText);
    }
    return palette;
}

}  // namespace TavrinDesign
