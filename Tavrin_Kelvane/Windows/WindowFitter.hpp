#pragma once
// Sizes a window to what its content asks for, up to the height of its screen, until the
// owner resizes it by hand: from then on the window keeps the owner's size.

#include <QSize>

#include <optional>

class QWidget;

class WindowFitter {
public:
    // Room left under the screen's usable height, and the limit without any screen.
    static constexpr int screenMargin = 60;
    static constexpr int heightWithoutScreen = 740;

    // Fits `window` (nothing for none) to its content's size hint; the height is held to
    // its screen's usable height minus 60 (the primary screen's when it has none; 740
    // without any screen). Skipped once the window's size differs from the last fit's by
    // more than 1 in either direction.
    void fit(QWidget* window);
    // The same for a window the owner does not resize: fitted, then held at that size
    // until the next fit.
    void fitFixed(QWidget* window);

    [[nodiscard]] const std::optional<QSize>& last() const { return last_; }

    // Whether a window now `current` in size may be fitted after a fit that left it `last`.
    [[nodiscard]] static bool mayFit(const std::optional<QSize>& last, QSize current);
    // The size a content that needs `needed` gets under a screen `usableHeight` high.
    [[nodiscard]] static QSize fitted(QSize needed, std::optional<int> usableHeight);

private:
    std::optional<QSize> last_;
};
