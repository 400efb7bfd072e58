#pragma once
// Small pieces the uninstaller window is built from: texts in a named style and colour, a
// label that cuts a long path in the middle, a busy indicator and the hooks through which
// the window asks the owner (force-quit alert, permanent-deletion dialog) and reveals a
// file.

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Queue/Tint.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QLabel>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace UninstallWidgets {

// A label in `style` and `tint`, wrapping when `wrap`; semibold when `bold`.
QLabel* text(const QString& text, TavrinDesign::TextStyle style, Tint tint, bool wrap, QWidget* parent,
             bool bold = false);

// One line that keeps both ends of a long text and cuts its middle.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A small busy indicator.
QWidget* spinner(QWidget* parent);

// How the window asks and shows; the defaults are the desktop's dialogs and file manager.
struct Hooks {
    // The force-quit alert: true only for its first button.
    std::function<bool(const std::string& name)> confirmForceQuit;
    // The permanent-deletion dialog: true for "Удалить навсегда".
    std::function<bool(const std::string& name, AppLanguage language)> confirmDelete;
    // Shows a file in the file manager.
    std::function<void(const std::string& path)> reveal;
};

// The hooks with every missing one set to its default.
Hooks completed(Hooks hooks);

}  // namespace UninstallWidgets
