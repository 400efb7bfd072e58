/*
 * Lays out a label, a stretching segment bar and a reading in one row. Later values come in
 * through set(), which changes the bar in place but replaces the reading widget, while disclosure
 * is kept by the label alone.
 */
#include "Tavrin_Kelvane/SmallViews/ResourceBar.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/SegmentBar.hpp"
#include "Tavrin_Kelvane/SmallViews/ResourceBarLabel.hpp"

#include <QHBoxLayout>

using namespace TavrinDesign;

ResourceBar::ResourceBar(const QString& title, TavrinMeasure measure, const QString& value, const QString& unit,
                         std::optional<bool> disclosure, QWidget* parent)
    : QWidget(parent), title_(title), value_(value), unit_(unit),
      label_(new ResourceBarLabel(title, disclosure, labelWidth, this)),
      bar_(new TavrinSegmentBar(title, std::move(measure), segments, TavrinTokens::accent(TavrinTokens::App::kelvane),
                                this)),
      readingColumn_(new QWidget(this)) {
    TavrinDesign::enableAccessibleElements();
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(bar_, 1, Qt::AlignVCenter);
    row->addWidget(readingColumn_, 0, Qt::AlignVCenter);
    // With the label's width fixed too, the bars of rows of equal width start and end at the same
    // places.
    readingColumn_->setFixedWidth(readingWidth);
    auto* column = new QHBoxLayout(readingColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    // Must come after the column's layout is set, since it adds the reading to that layout.
    placeReading();
}

// Deleting the old reading also takes it out of the layout; on the first call it is null and the
// delete does nothing. A reference taken from reading() ends here.
void ResourceBar::placeReading() {
    delete reading_;
    reading_ = new TavrinReading(std::nullopt, value_, unit_, TavrinTokens::Reading::s, readingColumn_);
    auto* column = static_cast<QHBoxLayout*>(readingColumn_->layout());
    column->addWidget(reading_, 0, Qt::AlignTrailing | Qt::AlignVCenter);
}

void ResourceBar::set(TavrinMeasure measure, const QString& value, const QString& unit) {
    if (!(measure == bar_->measure())) bar_->setMeasure(std::move(measure));
    // Unchanged texts keep the present reading, so a change of measure alone builds no new widget.
    if (value == value_ && unit == unit_) return;
    value_ = value;
    unit_ = unit;
    placeReading();
}

void ResourceBar::setDisclosure(std::optional<bool> disclosure) { label_->setDisclosure(disclosure); }

std::optional<bool> ResourceBar::disclosure() const { return label_->disclosure(); }

QString ResourceBar::accessibleValueText() const { return unit_.isEmpty() ? value_ : value_ + ' ' + unit_; }
