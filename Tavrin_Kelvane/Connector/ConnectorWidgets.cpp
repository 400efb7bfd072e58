/*
 * Builds the section's small widgets and formats its strings, without keeping any state. Labels
 * get their style from accessLabel() first and their text afterwards, because the cut to a width
 * has to be measured in the final font. Widgets belong to the parent passed in, and a size, title
 * or open state is fixed when the piece is built.
 */
#include "Tavrin_Kelvane/Connector/ConnectorWidgets.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/ShortTime.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace ConnectorWidgets {

using TavrinDesign::TextStyle;

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Unlike column(), the layout has no owner yet: the caller must add it to another layout or set it
// on a widget.
QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
QString domain() { return QString::fromUtf8(ClaudeRemote::serviceDomain); }

QLabel* addressLabel(const QString& text, int width, QWidget* parent) {
    QLabel* label = accessLabel({}, TextStyle::caption, Tint::primary, false, parent);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font comes with its own size, so the caption size is taken from the label
    // before its font is replaced.
    mono.setPointSizeF(label->font().pointSizeF());
    label->setFont(mono);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    // The label holds only the cut text, so the tooltip is where the whole address can still be
    // read.
    label->setToolTip(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* elidedLabel(const QString& text, TextStyle style, Tint tint, int width, QWidget* parent) {
    QLabel* label = accessLabel({}, style, tint, false, parent);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    return label;
}

QString timeText(Date date) {
    return TavrinDesign::shortTimeText(
        QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count())
            .time());
}

QString homeAbbreviated(const std::string& path) {
    const QString home = QDir::homePath(), full = text(path);
    if (full == home) return QStringLiteral("~");
    // The slash keeps a sibling folder from matching: with the home "/home/ann", "/home/annex"
    // stays whole, while "/home/ann/docs" becomes "~/docs", since mid() keeps the slash.
    if (full.startsWith(home + '/')) return QStringLiteral("~") + full.mid(home.size());
    return full;
}

QToolButton* disclosureHeader(const QString& title, bool expanded, QWidget* parent) {
    auto* header = new QToolButton(parent);
    header->setText(title);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setCheckable(true);
    header->setChecked(expanded);
    header->setFont(TavrinDesign::fontOfStyle(header->font(), TextStyle::callout));
    constexpr int side = 10;
    QTransform turn;
    // The picture is drawn for the state given here and does not follow a later toggle. The parent
    // must not be null, as a collapsed header asks it for the layout direction.
    if (expanded) turn.rotate(90);
    else if (parent->layoutDirection() == Qt::RightToLeft) turn.scale(-1, 1);
    const QPixmap chevron = AccessSymbols::picture("chevron.forward", TavrinDesign::secondaryForeground(header->palette()),
                                                   side, header->devicePixelRatioF(), turn);
    header->setIcon(QIcon(chevron));
    header->setIconSize(QSize(side, side));
    return header;
}

QCheckBox* noteToggle(const QString& title, const QString& note, QVBoxLayout& into, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    into.addWidget(box);
    QLabel* line = accessLabel(note, TextStyle::caption, Tint::secondary, true, parent);
    // Indents the note by the check box's indicator plus 6 pixels: an indicator of 16 gives 22.
    line->setContentsMargins(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6, 0, 0, 0);
    into.addWidget(line);
    into.addSpacing(1);
    return box;
}

void addShown(QVBoxLayout& box, QWidget* part, Qt::Alignment alignment) {
    // The layout must already sit on a widget: adding then gives the part a parent, and show() on
    // a part without one would open a separate window.
    box.addWidget(part, 0, alignment);
    part->show();
}


}  // namespace ConnectorWidgets
