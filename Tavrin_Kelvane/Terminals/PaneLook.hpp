#pragma once
// How a terminal pane looks and types: its font, line height, colours, cursor and Alt key,
// and the rows it keeps. A profile and a scheme come to a pane as one of these.

#include "TermCore/Screen/Terminal.hpp"

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <string>
#include <vector>

struct PaneLook {
    QFont font;
    double lineSpacing = 1.1;
    std::array<QColor, 16> palette;
    QColor foreground;
    QColor background;
    QColor cursor;
    QColor selection;
    // The cursor while the program asks for none of its own.
    Term::CursorShape cursorShape = Term::CursorShape::BlinkingBlock;
    bool optionAsMeta = false;
    int scrollbackLines = 10000;
    QString badgeFormat;

    // The look of a pane before a profile is applied: the system's fixed font at 13
    // points and the "Kelvane Dark" scheme.
    static PaneLook standard();
};

// A scheme's colour text (RRGGBB) as a colour; one that does not read is black.
QColor schemeColor(const std::string& text);

// Sets the look's colours from a scheme's texts: the 16 palette entries (missing ones
// black), foreground, background, cursor and selection.
void setSchemeColours(PaneLook& look, const std::vector<std::string>& ansi, const std::string& foreground,
                      const std::string& background, const std::string& cursor, const std::string& selection);

// The colour of a cell colour that is not the default: palette entries 0-15 from the
// look, 16-231 the 6×6×6 cube, 232-255 the grey ramp, RGB as given.
QColor cellColour(const PaneLook& look, const Term::Colour& colour);
