#pragma once
// Places a window in the middle of its screen's free area (the primary screen when it
// has none yet), first made as small as it must be to fit there with its frame.

class QWidget;

void centreOnScreen(QWidget& window);
// Centres the window, shows it and brings it forward.
void showCentred(QWidget& window);
