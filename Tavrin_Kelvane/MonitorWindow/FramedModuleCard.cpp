/*
 * Shows one module on its own as a header and content inside a painted rounded frame. The
 * constructor fixes the module and builds its content once; present() then decides from each
 * snapshot whether the card is visible and passes the readings on. The frame is drawn in
 * paintEvent from the current palette, under the child widgets.
 */
#include "Tavrin_Kelvane/MonitorWindow/FramedModuleCard.hpp"

#include "Tavrin_Kelvane/MonitorWindow/HealthCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCardHeader.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"
#include "TavrinDesign/Foreground.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int framedSpacing = 10;
constexpr double edgeOpacity = 0.06;

}  // namespace

FramedModuleCard::FramedModuleCard(MonitorModule module, Monitor& monitor, QWidget* parent)
    : QWidget(parent), module_(module), monitor_(monitor) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(framedSpacing);
    // The empty close function leaves the header without a close button.
    stack->addWidget(new ModuleCardHeader(module, monitor_, {}, this));
    // makeModuleCard returns null for health, whose card has another present() signature, so at
    // most one of health_ and content_ is set.
    if (module == MonitorModule::health) {
        health_ = new HealthCard(monitor_, Language::current(), this);
        stack->addWidget(health_);
    } else if (std::unique_ptr<ModuleCardContent> content = makeModuleCard(module, this)) {
        // The content was made with this widget as its parent, which deletes it; the unique_ptr
        // has to let go or it would be deleted here.
        content_ = content.release();
        stack->addWidget(content_);
    }
}

void FramedModuleCard::present(const VantorSnapshot& snapshot, const MetricHistory& history) {
    const bool shows = ModuleLinks::framedCardShows(module_, snapshot);
    setVisible(shows);
    // A hidden card is not fed, so it keeps the values of its last visible sample until its
    // readings return.
    if (!shows) return;
    if (health_) health_->present(snapshot);
    if (content_) content_->present(CardInputs{snapshot, history, monitor_});
}

void FramedModuleCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel edge inside the widget: at a width of 100 the path
    // runs from 0.5 to 99.5, and the pen covers 0 to 1 and 99 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QColor edge = TavrinDesign::primaryForeground(palette());
    edge.setAlphaF(edgeOpacity);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
}
