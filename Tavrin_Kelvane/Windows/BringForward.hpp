#pragma once
// Brings a window back in front of the owner: out of the dock or the window list if it was
// minimised (keeping it maximised or full screen if it was), shown, raised and made active.
// Every way that opens an existing window goes through here: show() alone leaves a
// minimised window where it is, and with a tray and no task bar nothing else brings it back.

class QWidget;

void bringForward(QWidget& window);
