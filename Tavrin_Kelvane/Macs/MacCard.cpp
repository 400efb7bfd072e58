/*
 * Builds one Mac's load tile from a status and paints its rounded background. The constructor does
 * the layout in a single pass: it turns the status into words, tints and figures through
 * MacCardTexts, then stacks a header, the meters and a footer. The level's colour is worked out
 * first, because both the coloured word and the border drawn later by paintEvent use it. Nothing
 * here updates a card once it is made, so a new status needs a new card.
 */
#include "Tavrin_Kelvane/Macs/MacCard.hpp"

#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"
#include "Tavrin_Kelvane/Macs/MacCardTexts.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using TavrinDesign::TextStyle;

// A one-line text of the card in a text style: whole, or cut short with an ellipsis where it
// may be.
QueueWidgets::LineText* lineOf(const std::string& text, TextStyle style, Tint tint, bool elides, bool tabular,
                               QWidget* parent) {
    QFont font = TavrinDesign::fontOfStyle(parent->font(), style);
    // The headline style gets its semi-bold weight here, on top of whatever font the style gives;
    // the other styles keep their own weight.
    if (style == TextStyle::headline) font.setWeight(QFont::DemiBold);
    return new QueueWidgets::LineText(QString::fromStdString(text), font, tint, elides, tabular, parent);
}

// A level without a tint, which is how an unknown or missing status arrives, gets a fixed mid gray
// that does not follow the palette.
QColor levelColor(const std::optional<Tint>& tint, const QPalette& palette) {
    return tint ? QueueWidgets::color(*tint, palette) : QColor(142, 142, 147);
}

// The bar of a meter: its value limited to 0…1 on a track, filled from the leading edge in its
// tint or the accent colour.
class MeterBar : public QWidget {
public:
    // Values outside the range are legal input: a load of 1.3 fills the bar and -0.2 leaves it
    // empty. The clamp does not catch a value that is not a number; MacCardTexts replaces such
    // figures with 0 before they get here.
    MeterBar(double value, std::optional<Tint> tint, QWidget* parent)
        : QWidget(parent), value_(std::clamp(value, 0.0, 1.0)), tint_(tint) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // One pixel is taken off the top and the bottom, so the 6-pixel widget shows a 4-pixel
        // track, and the corner radius of 2 makes its ends fully round.
        const QRectF track = QRectF(rect()).adjusted(0, 1, 0, -1);
        QColor back = palette().color(QPalette::WindowText);
        back.setAlphaF(0.12);
        painter.setBrush(back);
        painter.drawRoundedRect(track, 2, 2);
        // At zero just the faint track is drawn.
        if (value_ <= 0) return;
        painter.setBrush(tint_ ? QueueWidgets::color(*tint_, palette()) : palette().color(QPalette::Highlight));
        // The filled part is first measured from the left, then moved to the leading edge for the
        // layout direction. With a track 200 wide and a value of 0.25 it is 50 wide, at the left
        // in a left-to-right layout and at the right in a right-to-left one.
        const QRectF filled(track.left(), track.top(), track.width() * value_, track.height());
        painter.drawRoundedRect(TavrinDesign::fromLeadingEdge(layoutDirection(), track, filled), 2, 2);
    }

private:
    double value_;
    std::optional<Tint> tint_;
};

// The title and the figure share a line above the bar, pushed apart by the stretch. Neither may be
// elided, so together they set the least width of the meter and through it that of the card.
QWidget* meterView(const MacCardTexts::Meter& meter, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->addWidget(lineOf(meter.title, TextStyle::caption, Tint::primary, false, false, box));
    row->addStretch(1);
    row->addWidget(lineOf(meter.text, TextStyle::caption, Tint::secondary, false, true, box));
    column->addLayout(row);
    column->addWidget(new MeterBar(meter.value, meter.tint, box));
    return box;
}

}  // namespace

MacCard::MacCard(const std::string& name, const std::string& subtitle, const std::optional<RemoteStatus>& status,
                 QWidget* parent)
    : QWidget(parent) {
    const MacCardTexts::Level level = MacCardTexts::level(status);
    // Must be set before the capsule below reads it. The colour is resolved against the palette
    // once, at construction, and paintEvent reuses it.
    outline_ = levelColor(level.tint, palette());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(AccessSymbols::symbolView("laptopcomputer", Tint::primary, 20, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(lineOf(name, TextStyle::headline, Tint::primary, true, false, this));
    titles->addWidget(lineOf(subtitle, TextStyle::caption, Tint::secondary, true, false, this));
    header->addLayout(titles, 1);
    QLabel* word = accessLabel(QString::fromStdString(level.word), TextStyle::caption, Tint::primary, false, this);
    QFont bold = word->font();
    bold.setBold(true);
    word->setFont(bold);
    word->setContentsMargins(7, 2, 7, 2);
    QColor capsule = *outline_;
    capsule.setAlphaF(0.25);
    // The background is written with its alpha (HexArgb); the plain name() form would drop it and
    // paint the capsule in the full level colour.
    word->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                            .arg(capsule.name(QColor::HexArgb), palette().color(QPalette::WindowText).name()));
    header->addWidget(word);
    column->addLayout(header);

    // Without a status the card ends here, with no meters or footer. The fixed minimum height
    // keeps the tile from shrinking to its header.
    if (!status) {
        QLabel* none = accessLabel(QStringLiteral("Нет данных"), TextStyle::callout, Tint::secondary, false, this);
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(80);
        column->addWidget(none);
        return;
    }
    for (const MacCardTexts::Meter& meter : MacCardTexts::meters(*status)) column->addWidget(meterView(meter, this));
    const MacCardTexts::Footer footer = MacCardTexts::footer(*status);
    auto* foot = new QHBoxLayout;
    // The loop takes pointers into the local footer, so no text is copied. An empty text adds no
    // label and leaves no gap.
    for (const std::string* text : {&footer.health, &footer.temperature})
        if (!text->empty()) foot->addWidget(lineOf(*text, TextStyle::caption, Tint::primary, false, false, this));
    foot->addStretch(1);
    if (!footer.app.empty()) {
        QueueWidgets::LineText* app = lineOf(footer.app, TextStyle::caption, Tint::secondary, true, false, this);
        foot->addWidget(app);
        // The app's name is the one to give way, and only once the stretch before it is gone.
        app->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    column->addLayout(foot);
}

void MacCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel border inside the widget; drawn on the edge itself,
    // half of it would be clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, palette().color(QPalette::AlternateBase));
    QColor edge = outline_.value_or(palette().color(QPalette::Mid));
    edge.setAlphaF(0.5);
    painter.strokePath(shape, QPen(edge, 1));
}
