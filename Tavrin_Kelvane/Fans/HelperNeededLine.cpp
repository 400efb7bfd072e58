/*
 * Tells the user that a feature depends on the helper and links to the settings page for it. The
 * two free functions compose the sentence from the feature text and the helper's state; the widget
 * calls them in refresh(), at construction and whenever the controller's observer fires. Colour is
 * handled apart from text, in recolour().
 */
#include "Tavrin_Kelvane/Fans/HelperNeededLine.hpp"

#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Guard/GuardSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int helperLineSpacing = 6;
constexpr int helperStackSpacing = 2;

}  // namespace

// An empty result means that the feature's sentence stands alone.
std::optional<std::string> helperDetail(const FanController::HelperState& helper) {
    using Kind = FanController::HelperState::Kind;
    switch (helper.kind) {
        case Kind::needsApproval: return "Он установлен, но выключен.";
        case Kind::unavailable: return "Он не отвечает.";
        case Kind::notInstalled:
        case Kind::ready: return std::nullopt;
    }
    return std::nullopt;
}

// Joins with a single space and adds no punctuation: "Нужен помощник." with an unavailable helper
// gives "Нужен помощник. Он не отвечает."
std::string helperNeededText(const std::string& feature, const FanController::HelperState& helper) {
    const std::optional<std::string> detail = helperDetail(helper);
    return detail ? feature + " " + *detail : feature;
}

// Keeps a reference to `fans`, which must therefore outlive the line.
HelperNeededLine::HelperNeededLine(const FanController& fans, const QString& feature, QWidget* parent)
    : QWidget(parent), fans_(fans), feature_(feature) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(helperLineSpacing);
    const int side = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    symbol_ = new SymbolMark([](const QRectF& box) { return GuardSymbols::path(GuardSymbols::lockShield, box); },
                             QColor(), side, this);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(helperStackSpacing);
    text_ = new SecondaryLabel(QString(), this);
    text_->setWordWrap(true);
    stack->addWidget(text_);
    auto* link = new LinkButton(QStringLiteral("Настроить помощника…"), this);
    // The page is chosen at the click: "fans" where fan control is supported, otherwise "general".
    connect(link, &QPushButton::clicked, this, [] { SettingsWindow::show(FanController::supported() ? "fans" : "general"); });
    stack->addWidget(link, 0, Qt::AlignLeading);
    layout->addLayout(stack, 1);
    // The mark was made with an invalid colour and gets its real one here.
    recolour();
    observation_ = fans_.observe([this] { refresh(); });
    refresh();
}

void HelperNeededLine::changeEvent(QEvent* event) {
    // symbol_ is null until the constructor has made the mark; a palette change before that can be
    // skipped, as the constructor colours the mark itself.
    if (event->type() == QEvent::PaletteChange && symbol_) recolour();
    QWidget::changeEvent(event);
}

void HelperNeededLine::recolour() {
    symbol_->setColor(TavrinDesign::StatusColors::orange.resolved(*this));
}

void HelperNeededLine::refresh() {
    text_->setText(QString::fromStdString(helperNeededText(feature_.toStdString(), fans_.helper())));
    // Set along with the text each time, so that a screen reader doesn't announce an earlier
    // state.
    text_->setAccessibleName(text_->text());
}

QString HelperNeededLine::text() const { return text_->text(); }
