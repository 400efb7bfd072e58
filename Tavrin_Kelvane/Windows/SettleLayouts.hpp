#pragma once
// Lays out a window that is not shown, innermost widgets first. While a window is
// hidden, what its widgets change (a row shown, a text longer) reaches the layouts
// around them only once it is shown, one layout pass after the first: measured and
// drawn before then, the window's size is out of date and its rows squeezed. After this
// the window's size hint and its widgets' places hold what the widgets ask for now.

class QWidget;

void settleLayouts(QWidget& window);
