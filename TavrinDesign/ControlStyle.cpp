#include "TavrinDesign/ControlStyle.hpp"

#include "TavrinDesign/ControlPalette.hpp"
#include "TavrinDesign/LabelDirection.hpp"
#include "TavrinDesign/PngFilesIcon.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace TavrinDesign {
namespace {

constexpr const char* prominentProperty = "tavrinProminent";
constexpr double buttonRadius = 5;
constexpr double boxRadius = 3;
constexpr double markWidth = 1.6;
// Room between a bordered button's label and each side of its rectangle: the edge is drawn
// 1.5 inside it, so the label keeps about ten points clear of the edge, as a push button's
// title does on the desktop (Fusion leaves five, and the text runs into the edge).
constexpr int buttonLabelPadding = 12;
// The same for a tool button showing its panel, whose contents hold its symbol as well
// (Fusion's own room is about eight points there, all of it after the title).
constexpr int toolLabelPadding = 12;

QPalette::ColorGroup groupOf(const QStyleOption& option) {
    if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

// Draws through a transparent picture of the control's size: a control drawn straight
// and one whose drawing is kept (KeptWidgets.hpp) then end up with the same pixels.
template <typename Draw>
void drawThroughPicture(QPainter& painter, const QRect& rect, const Draw& draw) {
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap picture(rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter inside(&picture);
        inside.setRenderHint(QPainter::Antialiasing);
        draw(inside, QRectF(QPointF(0, 0), QSizeF(rect.size())));
    }
    painter.drawPixmap(rect.topLeft(), picture);
}

// Pressed: a shade towards the text colour.
QColor pressed(const QColor& fill, Appearance appearance) {
    return appearance == Appearance::dark ? fill.lighter(125) : fill.darker(112);
}

void drawButtonPanel(const QStyleOption& option, QPainter& painter, bool prominent) {
    const Appearance appearance = appearanceOf(option.palette);
    const QPalette::ColorGroup group = groupOf(option);
    const bool enabled = group != QPalette::Disabled;
    QColor fill = prominent && enabled ? prominentFill(appearance) : option.palette.color(group, QPalette::Button);
    const QColor edge = prominent && enabled ? fill.darker(125) : option.palette.color(group, QPalette::Mid);
    if (option.state & (QStyle::State_Sunken | QStyle::State_On)) fill = pressed(fill, appearance);
    drawThroughPicture(painter, option.rect, [&](QPainter& inside, const QRectF& whole) {
        QPainterPath shape;
        shape.addRoundedRect(whole.adjusted(1.5, 1.5, -1.5, -1.5), buttonRadius, buttonRadius);
        inside.fillPath(shape, fill);
        inside.strokePath(shape, QPen(edge, 1));
    });
}

// A field's edge: the palette's edge colour, the selection's while it has the focus.
void drawFieldEdge(const QStyleOption& option, QPainter& painter) {
    const QPalette::ColorGroup group = groupOf(option);
    const bool focused = (option.state & QStyle::State_HasFocus) && group != QPalette::Disabled;
    const QColor edge = focused ? option.palette.color(group, QPalette::Highlight) : option.palette.color(group, QPalette::Mid);
    drawThroughPicture(painter, option.rect, [&](QPainter& inside, const QRectF& whole) {
        QPainterPath shape;
        shape.addRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
        inside.strokePath(shape, QPen(edge, 1));
    });
}

struct IndicatorColours {
    QColor fill, edge, mark;
};

void drawIndicatorIn(QPainter& painter, const QRectF& whole, bool round, const IndicatorColours& colours, bool on,
                     bool partly) {
    const auto& [fill, edge, mark] = colours;
    const double side = std::min(whole.width(), whole.height()) - 1.0;
    QRectF box(0, 0, side, side);
    box.moveCenter(whole.center());
    QPainterPath shape;
    if (round) shape.addEllipse(box);
    else shape.addRoundedRect(box, boxRadius, boxRadius);
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(edge, 1));
    if (round && on) {
        QRectF dot(0, 0, side * 0.4, side * 0.4);
        dot.moveCenter(box.center());
        QPainterPath centre;
        centre.addEllipse(dot);
        painter.fillPath(centre, mark);
    } else if (partly) {
        painter.setPen(QPen(mark, markWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                         QPointF(box.right() - side * 0.28, box.center().y()));
    } else if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
        tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.70);
        tick.lineTo(box.left() + side * 0.76, box.top() + side * 0.30);
        painter.strokePath(tick, QPen(mark, markWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

void drawIndicator(const QStyleOption& option, QPainter& painter, bool round) {
    const QPalette::ColorGroup group = groupOf(option);
    const bool enabled = group != QPalette::Disabled;
    const bool on = option.state & QStyle::State_On;
    const bool partly = option.state & QStyle::State_NoChange;
    const bool marked = on || partly;
    QColor fill = option.palette.color(group, QPalette::Base);
    QColor edge = option.palette.color(group, QPalette::Mid);
    QColor mark = option.palette.color(group, QPalette::Text);
    if (marked) {
        fill = enabled ? prominentFill(appearanceOf(option.palette)) : option.palette.color(group, QPalette::Button);
        edge = enabled ? fill.darker(125) : option.palette.color(group, QPalette::Mid);
        mark = enabled ? prominentText(appearanceOf(option.palette)) : option.palette.color(group, QPalette::Text);
    }
    if (option.state & QStyle::State_Sunken) fill = pressed(fill, appearanceOf(option.palette));
    drawThroughPicture(painter, option.rect, [&](QPainter& inside, const QRectF& whole) {
        drawIndicatorIn(inside, whole, round, {fill, edge, mark}, on, partly);
    });
}

// A tool button's arrow or symbol beside its text in right to left: Qt keeps an arrow at
// the left edge, over the text it mirrored there, and sets a symbol's text against the
// left edge, away from the symbol; here the arrow or symbol stands at the leading edge,
// an arrow points along the reading direction, and the text follows it.
bool markBesideText(const QStyleOption& option) {
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(&option);
    if (!tool || option.direction != Qt::RightToLeft || tool->toolButtonStyle != Qt::ToolButtonTextBesideIcon ||
        tool->text.isEmpty())
        return false;
    const bool arrow = (tool->features & QStyleOptionToolButton::Arrow) && tool->arrowType != Qt::NoArrow;
    return arrow || !tool->icon.isNull();
}

QStyle::PrimitiveElement mirroredArrow(Qt::ArrowType type) {
    switch (type) {
        case Qt::LeftArrow: return QStyle::PE_IndicatorArrowRight;
        case Qt::RightArrow: return QStyle::PE_IndicatorArrowLeft;
        case Qt::UpArrow: return QStyle::PE_IndicatorArrowUp;
        default: return QStyle::PE_IndicatorArrowDown;
    }
}

}  // namespace

void ControlStyle::drawMarkBesideText(const QStyleOptionToolButton& tool, QPainter& painter, const QWidget* widget) const {
    QRect arrowBox = tool.rect;
    arrowBox.setWidth(tool.iconSize.width() + 4);
    QRect textBox = tool.rect.adjusted(arrowBox.width(), 0, 0, 0);
    if (tool.state & (State_Sunken | State_On)) {
        const int x = proxy()->pixelMetric(PM_ButtonShiftHorizontal, &tool, widget);
        const int y = proxy()->pixelMetric(PM_ButtonShiftVertical, &tool, widget);
        arrowBox.translate(x, y);
        textBox.translate(x, y);
    }
    if ((tool.features & QStyleOptionToolButton::Arrow) && tool.arrowType != Qt::NoArrow) {
        QStyleOption arrow = tool;
        arrow.rect = visualRect(tool.direction, tool.rect, arrowBox);
        proxy()->drawPrimitive(mirroredArrow(tool.arrowType), &arrow, &painter, widget);
    } else {
        QIcon::Mode mode = QIcon::Normal;
        if (!(tool.state & State_Enabled)) mode = QIcon::Disabled;
        else if ((tool.state & State_MouseOver) && (tool.state & State_AutoRaise)) mode = QIcon::Active;
        const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap symbol = tool.icon.pixmap(tool.rect.size().boundedTo(tool.iconSize), ratio, mode,
                                                tool.state & State_On ? QIcon::On : QIcon::Off);
        proxy()->drawItemPixmap(&painter, visualRect(tool.direction, tool.rect, arrowBox), Qt::AlignCenter, symbol);
    }
    int flags = static_cast<int>(Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute) | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, &tool, widget)) flags |= Qt::TextHideMnemonic;
    flags |= ownTextDirection(tool.text);
    painter.save();
    painter.setFont(tool.font);
    proxy()->drawItemText(&painter, visualRect(tool.direction, tool.rect, textBox), flags, tool.palette,
                          (tool.state & State_Enabled) != 0, tool.text, QPalette::ButtonText);
    painter.restore();
}

ControlStyle::ControlStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ControlStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (widget) followLayoutDirection(*widget);
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    switch (element) {
        case PE_PanelButtonCommand: drawButtonPanel(*option, *painter, isProminent(widget)); return;
        case PE_IndicatorCheckBox: drawIndicator(*option, *painter, false); return;
        case PE_IndicatorRadioButton: drawIndicator(*option, *painter, true); return;
        case PE_FrameLineEdit: drawFieldEdge(*option, *painter); return;
        default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element == CE_PushButtonLabel && isProminent(widget) && (option->state & State_Enabled)) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton shown = *button;
            const QColor text = prominentText(appearanceOf(button->palette));
            shown.palette.setColor(QPalette::ButtonText, text);
            shown.palette.setColor(QPalette::HighlightedText, text);
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    }
    if (element == CE_ToolButtonLabel) {
        // Fusion sets a symbol and title at the leading edge and leaves the room after them:
        // in a button wider than both (toolLabelPadding), they stand in its middle.
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (tool && !(tool->state & State_AutoRaise) && tool->toolButtonStyle == Qt::ToolButtonTextBesideIcon &&
            !tool->icon.isNull() && !tool->text.isEmpty()) {
            const int contents = tool->iconSize.width() + 4 + tool->fontMetrics.horizontalAdvance(tool->text);
            if (contents < tool->rect.width()) {
                QStyleOptionToolButton shown = *tool;
                shown.rect = QRect(tool->rect.x() + (tool->rect.width() - contents) / 2, tool->rect.y(), contents,
                                   tool->rect.height());
                if (markBesideText(shown)) drawMarkBesideText(shown, *painter, widget);
                else QProxyStyle::drawControl(element, &shown, painter, widget);
                return;
            }
        }
    }
    if (element == CE_ToolButtonLabel && markBesideText(*option)) {
        drawMarkBesideText(*qstyleoption_cast<const QStyleOptionToolButton*>(option), *painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QIcon ControlStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
    const bool rtl = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    // Qt's images of them, in the sizes it has.
    const QString folder = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    QStringList files;
    if (which == SP_ToolBarHorizontalExtensionButton) {
        const QString name = rtl ? QStringLiteral("toolbar-ext-h-rtl-%1.png") : QStringLiteral("toolbar-ext-h-%1.png");
        for (const int side : {8, 16, 32}) files << folder + name.arg(side);
    } else if (which == SP_ToolBarVerticalExtensionButton) {
        for (const int side : {5, 10, 20}) files << folder + QStringLiteral("toolbar-ext-v-%1.png").arg(side);
    }
    if (const QIcon icon = pngFilesIcon(files); !icon.isNull()) return icon;
    return QProxyStyle::standardIcon(which, option, widget);
}

QSize ControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                     const QWidget* widget) const {
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    if (type == CT_ToolButton) {
        // A tool button that shows its panel and a title (the toolbar's "Пауза") keeps the
        // title as clear of its edge as a push button; one raised only under the pointer
        // (a tab, a symbol) keeps its size.
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (!tool || (tool->state & State_AutoRaise) || tool->text.isEmpty() ||
            tool->toolButtonStyle == Qt::ToolButtonIconOnly)
            return size;
        size.setWidth(std::max(size.width(), contents.width() + 2 * toolLabelPadding));
        return size;
    }
    if (type != CT_PushButton) return size;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // A flat button (a link) draws no edge: its label keeps its own place.
    if (!button || (button->features & QStyleOptionButton::Flat) || button->text.isEmpty()) return size;
    // `contents` holds the label, its icon and a menu's arrow.
    size.setWidth(std::max(size.width(), contents.width() + 2 * buttonLabelPadding));
    return size;
}

void makeProminent(QAbstractButton& button) {
    button.setProperty(prominentProperty, true);
    button.update();
}

bool isProminent(const QWidget* widget) { return widget != nullptr && widget->property(prominentProperty).toBool(); }

void useControlStyle(QApplication& application) {
    const Appearance appearance = appearanceOf(application.palette());
    application.setStyle(new ControlStyle);
    application.setPalette(controlPalette(appearance));
}

}  // namespace TavrinDesign
