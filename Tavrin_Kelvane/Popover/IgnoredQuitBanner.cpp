#include "Tavrin_Kelvane/Popover/IgnoredQuitBanner.hpp"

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

constexpr int padding = 8;
constexpr int spacing = 4;
constexpr double radius = 8;
constexpr double backgroundOpacity = 0.12;
constexpr int symbolSide = 14;

}  // namespace

IgnoredQuitBanner::IgnoredQuitBanner(AppQuits& quits, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);

    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    label->addWidget(new FrameSymbols::SymbolView("exclamationmark.triangle.fill", Tint::orange, symbolSide, this));
    QFont bold = font();
    bold.setBold(true);
    title_ = new QueueWidgets::LineText({}, bold, Tint::primary, true, false, this);
    label->addWidget(title_, 1);
    stack->addLayout(label);

    stack->addWidget(new QueueWidgets::WrapText(
        QStringLiteral("Наверное, ждёт ответа в своём окне (сохранить, печать), а оно может быть скрыто. "
                       "Принудительно — несохранённое пропадёт."),
        font(), Tint::secondary, 0, this));

    auto* buttons = new QHBoxLayout;
    force_ = new QPushButton(QStringLiteral("Закрыть принудительно"), this);
    keep_ = new QPushButton(QStringLiteral("Оставить"), this);
    for (QPushButton* button : {force_, keep_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);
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
    QColor orange = TavrinDesign::StatusColors::orange.resolved(palette());
    orange.setAlphaF(backgroundOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, orange);
}
