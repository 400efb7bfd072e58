#pragma once
// How strongly an unfocused pane is dimmed: its background laid over it at 0.3, lighter
// where that would leave its text unreadable. A light scheme's grey text on cream has
// little contrast to give; under the full veil (and a program's own faint text beneath
// it) it all but vanishes, while the pane must still read as set back, not as gone.

#include <QColor>

namespace PaneDim {

inline constexpr double fullAlpha = 0.3;
inline constexpr double leastAlpha = 0.15;

// The veil's opacity for a pane drawing `foreground` on `background`: 0.3 when the text
// under it keeps a readable contrast (4.5:1), else the strongest veil that keeps it, and
// never below 0.15.
double alpha(const QColor& foreground, const QColor& background);

}  // namespace PaneDim
