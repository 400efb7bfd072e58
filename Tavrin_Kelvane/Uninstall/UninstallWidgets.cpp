/*
 * Supplies the labels, busy bar and default callbacks that the uninstaller's views share. Labels
 * take their colour from a tint that is worked out at paint time, and long texts can be shortened
 * in the middle to fit. Callers may pass hooks of their own; the gaps are filled with real dialogs
 * and the reveal action, so later code can call them directly.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallWidgets.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"
#include "Tavrin_Kelvane/Windows/ForceQuitAlert.hpp"
#include "Tavrin_Kelvane/Windows/RevealItem.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace UninstallWidgets {

namespace {

// A label whose colour follows the palette it is painted with.
class TintedLabel : public QLabel {
public:
    TintedLabel(const QString& text, Tint tint, QWidget* parent) : QLabel(text, parent), tint_(tint) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // Resolved against the palette painted with, so an appearance change recolours it.
        // The parent's palette is the one inherited; this label's own holds the tint.
        QPalette p = palette();
        // The tint can't be worked out from the label's own palette, which already carries the
        // last tint. Without a parent the application's palette stands in.
        const QColor wanted = colour(parentWidget() ? parentWidget()->palette() : QApplication::palette());
        // Setting a palette asks for another repaint, so it is done just when the colour differs;
        // otherwise each paint would cause the next.
        if (p.color(QPalette::WindowText) != wanted) {
            p.setColor(QPalette::WindowText, wanted);
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor colour(const QPalette& p) const {
        switch (tint_) {
        case Tint::secondary: return TavrinDesign::secondaryForeground(p);
        case Tint::orange: return TavrinDesign::StatusColors::orange.resolved(p);
        case Tint::green: return TavrinDesign::StatusColors::green.resolved(p);
        case Tint::yellow: return TavrinDesign::StatusColors::yellow.resolved(p);
        case Tint::red: return TavrinDesign::StatusColors::red.resolved(p);
        case Tint::primary:
        default: return TavrinDesign::primaryForeground(p);
        }
    }
    Tint tint_;
};

}  // namespace

QLabel* text(const QString& text, TavrinDesign::TextStyle style, Tint tint, bool wrap, QWidget* parent, bool bold) {
    QLabel* label = new TintedLabel(text, tint, parent);
    QFont font = TavrinDesign::fontOfStyle(label->font(), style);
    // Headlines get this weight even when `bold` is false.
    if (bold || style == TavrinDesign::TextStyle::headline) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // Names and reasons are shown literally; with automatic detection, a text that looks like HTML
    // would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// A small fixed width lets a layout squeeze the label far below its text's length, which is what
// makes shortening happen.
QSize MiddleElidedLabel::minimumSizeHint() const { return {20, QLabel::minimumSizeHint().height()}; }

// Draws the text itself instead of calling QLabel. The shortened string is worked out from the
// current width on each paint and isn't stored, so text() still returns the whole string and
// widening the label brings it back.
void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

QWidget* spinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    // An equal minimum and maximum of zero puts the bar into Qt's busy mode, with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(32, 8);
    return bar;
}

// Fills in just the empty hooks and leaves those given untouched, so completing a set twice
// changes nothing.
Hooks completed(Hooks hooks) {
    if (!hooks.confirmForceQuit) {
        hooks.confirmForceQuit = [](const std::string& name) {
            std::unique_ptr<ForceQuitAlert> alert = forceQuitAlert(QString::fromStdString(name));
            alert->exec();
            return alert->confirmed();
        };
    }
    if (!hooks.confirmDelete) {
        hooks.confirmDelete = [](const std::string& name, AppLanguage language) {
            QMessageBox box;
            box.setIcon(QMessageBox::Warning);
            box.setTextFormat(Qt::PlainText);
            box.setText(QString::fromStdString(UninstallTexts::text("Удалить «%1» навсегда?", language, {name})));
            box.setInformativeText(QString::fromStdString(UninstallTexts::text(
                "Программа и выбранные файлы удаляются, минуя Корзину. Вернуть их будет нельзя.", language)));
            QAbstractButton* remove = box.addButton(
                QString::fromStdString(UninstallTexts::text("Удалить навсегда", language)), QMessageBox::DestructiveRole);
            QAbstractButton* cancel =
                box.addButton(QString::fromStdString(UninstallTexts::text("Отмена", language)), QMessageBox::RejectRole);
            // Escape and closing the window count as cancelling.
            box.setEscapeButton(cancel);
            box.exec();
            // Buttons with custom texts are told apart by pointer; anything but a click on the
            // delete button means no.
            return box.clickedButton() == remove;
        };
    }
    if (!hooks.reveal) hooks.reveal = [](const std::string& path) { revealItem(path); };
    return hooks;
}

}  // namespace UninstallWidgets
