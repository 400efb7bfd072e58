/*
 * Builds a sample popover from fixed figures and keeps its label styling in step with the widget's
 * font and palette. Construction lays out a header, one row per sample, a divider and two notes,
 * marking plain labels with a dynamic property that names their role. A single styling pass then
 * finds the labels by those marks, and runs again whenever the popover's font or palette changes.
 * Marking and styling are separate, so a new kind of label needs both a role and a branch in that
 * pass.
 */
#include "TavrinDesign/ComponentGallery.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/FreshnessLabel.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/SegmentBar.hpp"
#include "TavrinDesign/Status.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeZone>
#include <QVBoxLayout>

namespace TavrinDesign::TavrinGallery {
namespace {

constexpr int stackSpacing = 12;
constexpr int screenPadding = 16;
constexpr int rowSpacing = 12;
constexpr int rowLabelWidth = 74;
constexpr int rowReadingWidth = 96;
constexpr int rowSegments = 20;
// The headline style: body-sized and semibold.
constexpr double headlinePoints = 13.0;
constexpr double freshnessStaleAfter = 120;

// Names of dynamic properties, not object names; the styling pass tests them in this order, and
// the first one that is true decides.
const char* const titleRole = "galleryTitle";
const char* const rowLabelRole = "galleryRowLabel";
const char* const noteRole = "galleryNote";

QLabel* styledLabel(const QString& text, const char* role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty(role, true);
    return label;
}

// Lays out label, bar and reading in one line. The outer columns have fixed widths and the bar
// takes the rest, so the bars of all rows start and end at the same positions.
QWidget* sampleRowWidget(const SampleRow& row, const AdaptiveColor& accent, QWidget* parent) {
    auto* line = new QWidget(parent);
    // Named after the sample, so a row can be looked up with findChild, for example by "CPU".
    line->setObjectName(row.label);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);

    auto* label = styledLabel(row.label, rowLabelRole, line);
    label->setFixedWidth(rowLabelWidth);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);

    layout->addWidget(new TavrinSegmentBar(row.label, row.measure, rowSegments, accent, line), 1, Qt::AlignVCenter);

    auto* frame = new QWidget(line);
    frame->setFixedWidth(rowReadingWidth);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare width, which pushes the reading to the trailing edge of its
    // fixed column.
    frameLayout->addStretch(1);
    frameLayout->addWidget(new TavrinReading(std::nullopt, TavrinMeasure::numberText(row.measure.value()),
                                             row.measure.unit(), TavrinTokens::Reading::s, frame));
    layout->addWidget(frame, 0, Qt::AlignVCenter);
    return line;
}

}  // namespace

QDateTime sampleMoment() {
    static const QDateTime moment(QDate(2026, 12, 9), QTime(14, 20, 0), QTimeZone::utc());
    return moment;
}

const std::vector<SampleRow>& sampleRows() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<SampleRow> rows = {
        {"CPU", TavrinMeasure(23, {0, 100}, QString("%"))},
        {"Memory", TavrinMeasure(17.1, {0, 32}, QString("GB"))},
        {"Temp", TavrinMeasure(47, {20, 100}, QString("°C"))},
        {"Disk free", TavrinMeasure(797, {0, 926}, QString("GB"))},
    };
    return rows;
}

QString sampleSource() { return QStringLiteral("workstation"); }

KelvanePopover::KelvanePopover(QWidget* parent) : QWidget(parent) {
    // Holds both the dark and the light triple, so passing it on at construction does not tie the
    // rows to the current palette.
    const AdaptiveColor accent = TavrinTokens::accent(TavrinTokens::App::kelvane);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(stackSpacing);
    stack->setContentsMargins(screenPadding, screenPadding, screenPadding, screenPadding);

    // Created without a parent; addLayout below hands it to the stack, which then owns it.
    auto* header = new QHBoxLayout;
    header->addWidget(styledLabel(QStringLiteral("Tavrin Kelvane"), titleRole, this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(new TavrinStatus(QStringLiteral("Normal"), TavrinStatus::Level::good, this), 0,
                      Qt::AlignVCenter);
    stack->addLayout(header);

    for (const auto& row : sampleRows()) stack->addWidget(sampleRowWidget(row, accent, this));

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain line is drawn in the foreground role, so this makes it fainter than the text.
    divider->setForegroundRole(QPalette::Mid);
    stack->addWidget(divider);

    stack->addWidget(styledLabel(QStringLiteral("2 jobs running · nothing waiting"), noteRole, this), 0,
                     Qt::AlignLeading);
    // Taken at the sample moment and worked out for it, so the note reads as fresh and
    // never redraws by itself.
    stack->addWidget(new TavrinFreshness(sampleMoment(), sampleSource(), freshnessStaleAfter, sampleMoment(), this), 0,
                     Qt::AlignLeading);
    stack->addStretch(1);  // a taller screen leaves the room at the bottom
    // Runs last because it can style only labels that already exist.
    applyTextStyles();
}

void KelvanePopover::changeEvent(QEvent* event) {
    // The pass changes the child labels and not the popover itself, so it does not set off this
    // handler again. It is needed because the labels carry fonts and palettes of their own, which
    // would otherwise keep their old values.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) applyTextStyles();
    QWidget::changeEvent(event);
}

void KelvanePopover::applyTextStyles() {
    // Each run starts from the popover's own font and palette, not the label's current ones, so
    // repeated runs neither grow the text nor dim it further.
    const QFont base = font();
    // The search is recursive, which is how it reaches the labels inside the rows. A label with no
    // mark gets the popover's plain font and palette.
    for (auto* label : findChildren<QLabel*>()) {
        QFont styled = base;
        QPalette palette = this->palette();
        if (label->property(titleRole).toBool()) {
            styled = fontOfSize(base, headlinePoints * textScale(base));
            styled.setWeight(QFont::DemiBold);
        } else if (label->property(rowLabelRole).toBool()) {
            styled = fontOfSize(base, scaledPoints(TextStyle::subheadline, base));
            palette.setColor(QPalette::WindowText, secondaryForeground(this->palette()));
        } else if (label->property(noteRole).toBool()) {
            // Same size as a row label, but the colour stays at full strength.
            styled = fontOfSize(base, scaledPoints(TextStyle::subheadline, base));
        }
        label->setFont(styled);
        label->setPalette(palette);
    }
}

}  // namespace TavrinDesign::TavrinGallery
