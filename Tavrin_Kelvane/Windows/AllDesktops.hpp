#pragma once
// A window that belongs on every desktop (workspace) of an X11 window manager: it asks for
// all of them and for the sticky state, as the window manager reads them when the window
// is mapped. Nothing off X11.

class QWidget;

// Call while `window` is about to be shown (its native window made, not yet mapped), each
// time it is shown: a window manager forgets both when the window is hidden.
void askForAllDesktops(QWidget& window);
