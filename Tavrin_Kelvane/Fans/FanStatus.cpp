/*
 * Draws the controller's state as a symbol or spinner, a sentence and an optional notice. It holds
 * no state of its own: each change the controller reports runs refresh(), which reads everything
 * again. The colour and shape follow the preset in force, not the one chosen, so a hot preset that
 * is still waiting looks like automatic.
 */
#include "Tavrin_Kelvane/Fans/FanStatus.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"
#include "Tavrin_Kelvane/System/PopoverSymbols.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int rowSpacing = 6;
constexpr int statusStackSpacing = 3;

}  // namespace

FanStatus::FanStatus(const FanController& fans, QWidget* parent) : QWidget(parent), fans_(fans) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(statusStackSpacing);
    auto* row = new QHBoxLayout;
    row->setSpacing(rowSpacing);
    // One text line high, rounded up to whole pixels, so the symbol lines up with the first line
    // of a wrapped sentence.
    const int side = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    // The preset is read when the path is asked for, so a repaint is enough to change the shape.
    symbol_ = new SymbolMark([this](const QRectF& box) {
        return PopoverSymbols::path(fans_.effectivePreset() == FanPreset::automatic ? "fanblades" : "fanblades.fill", box);
    }, QColor(), side, this);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    // A small turning spinner while commands are on their way.
    spinner_ = new Spinner(this);
    row->addWidget(spinner_, 0, Qt::AlignTop);
    line_ = new SecondaryLabel(QString(), this);
    line_->setWordWrap(true);
    row->addWidget(line_, 1);
    stack->addLayout(row);
    notice_ = new QLabel(this);
    // The notice is shown literally; without this QLabel could take markup in it for rich text.
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    stack->addWidget(notice_);
    observation_ = fans_.observe([this] { refresh(); });
    refresh();
}

void FanStatus::refresh() {
    // Symbol and spinner share one place in the row, so exactly one of them is visible.
    const bool applying = fans_.applyingSince().has_value();
    spinner_->setVisible(applying);
    symbol_->setVisible(!applying);
    const bool forced = fans_.effectivePreset() != FanPreset::automatic;
    symbol_->setColor(forced ? palette().color(QPalette::Highlight) : TavrinDesign::secondaryForeground(palette()));
    // The shape can change along with the preset, so a repaint is asked for beside the new colour.
    symbol_->update();
    line_->setText(QString::fromStdString(FanTexts::statusLine(fans_)));
    notice_->setVisible(fans_.message().has_value());
    notice_->setText(QString::fromStdString(fans_.message().value_or("")));
    QPalette colors = notice_->palette();
    // Resolved again at each refresh, against this widget as it is now.
    colors.setColor(QPalette::WindowText, TavrinDesign::StatusColors::orange.resolved(*this));
    notice_->setPalette(colors);
}

QString FanStatus::line() const { return line_->text(); }
QString FanStatus::notice() const { return notice_->isHidden() ? QString() : notice_->text(); }
bool FanStatus::spinning() const { return !spinner_->isHidden(); }
