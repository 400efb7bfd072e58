#pragma once
// The widget's picture of one load summary in the layout of one size, or the empty state
// that invites the owner to open the application when there is no summary. It depends on
// nothing but its arguments: no file, no clock, no setting.

#include "VantorCore/Companion/WidgetSnapshot.hpp"
#include "VantorCore/Text/AppLanguage.hpp"
#include "widget/LoadWidget.hpp"

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;

namespace LoadWidgetView {

struct Look {
    bool dark = false;
    AppLanguage language = AppLanguage::ru;
};

// Paints the background and the layout into `area`.
void paint(QPainter& painter, const QRectF& area, const std::optional<WidgetSnapshot>& snapshot,
           LoadWidget::Family family, const Look& look);

// The family's whole picture at its size.
QImage image(const std::optional<WidgetSnapshot>& snapshot, LoadWidget::Family family, const Look& look,
             double devicePixelRatio = 1);

}  // namespace LoadWidgetView
