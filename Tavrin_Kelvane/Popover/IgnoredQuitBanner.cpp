/*
 * Lays out a rounded, orange-tinted banner once, in the constructor: a symbol with a bold title, a
 * wrapped explanation and two buttons. After that only the title changes, through setQuit, while
 * the buttons call straight into the AppQuits object given at construction. Visibility is left to
 * the caller: neither button hides the banner here.
 */
#include "Tavrin_Kelvane/Popover/IgnoredQuitBanner.hpp"

#include "TavrinDesign/KeptWidgets.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Suggestions/AppQuits.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int bannerPadding = 8;
constexpr int bannerSpacing = 4;
constexpr double bannerRadius = 8;
constexpr double bannerBackgroundOpacity = 0.12;
constexpr int bannerSymbolSide = 14;

}  // namespace

IgnoredQuitBanner::IgnoredQuitBanner(AppQuits& quits, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(bannerPadding, bannerPadding, bannerPadding, bannerPadding);
    stack->setSpacing(bannerSpacing);

    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    label->addWidget(new FrameSymbols::SymbolView("exclamationmark.triangle.fill", Tint::orange, bannerSymbolSide, this));
    QFont bold = font();
    bold.setBold(true);
    // Empty until setQuit runs, so that call has to come before the banner is shown.
    title_ = new QueueWidgets::LineText({}, bold, Tint::primary, true, false, this);
    label->addWidget(title_, 1);
    stack->addLayout(label);

    stack->addWidget(new QueueWidgets::WrapText(
        QStringLiteral("Наверное, ждёт ответа в своём окне (сохранить, печать), а оно может быть скрыто. "
                       "Принудительно — несохранённое пропадёт."),
        font(), Tint::secondary, 0, this));

    auto* buttons = new QHBoxLayout;
    force_ = new TavrinDesign::KeptPushButton(QStringLiteral("Закрыть принудительно"), this);
    keep_ = new TavrinDesign::KeptPushButton(QStringLiteral("Оставить"), this);
    for (QPushButton* button : {force_, keep_}) {
        // In a QDialog an auto-default button answers Enter when focused; with this off, neither
        // choice is made that way.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);
    // Both lambdas hold `quits` by reference, so it must outlive this banner; `this` as the
    // context ends the connections with the banner.
    connect(force_, &QPushButton::clicked, this, [&quits] { quits.forceQuitIgnored(); });
    connect(keep_, &QPushButton::clicked, this, [&quits] { quits.clearIgnoredQuit(); });
}

void IgnoredQuitBanner::setQuit(const IgnoredQuit& quit) {
    title_->setText(QString::fromStdString(quit.name) + QStringLiteral(" не закрылась"));
}

QString IgnoredQuitBanner::title() const { return title_->text(); }

void IgnoredQuitBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Resolved on each paint, so a changed palette takes effect at the next repaint.
    QColor orange = TavrinDesign::StatusColors::orange.resolved(palette());
    // Only the fill is made translucent; the child widgets paint themselves over it at full
    // strength.
    orange.setAlphaF(bannerBackgroundOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), bannerRadius, bannerRadius);
    painter.fillPath(shape, orange);
}
