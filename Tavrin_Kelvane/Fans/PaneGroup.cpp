/*
 * Stacks a heading and the rows added after it in one vertical layout, and supplies the notes and
 * segment buttons used as rows.
 */
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"

#include "Tavrin_Kelvane/Fans/SegmentButton.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"

#include <QPushButton>
#include <QVBoxLayout>

PaneGroup::PaneGroup(const QString& title, QWidget* parent) : QWidget(parent) {
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    auto* heading = new QLabel(title, this);
    heading->setFont(TavrinDesign::fontOfStyle(heading->font(), TavrinDesign::TextStyle::headline));
    rows_->addWidget(heading);
    // A group without a title takes no room for one.
    heading->setVisible(!title.isEmpty());
}

void PaneGroup::add(QWidget* row) { rows_->addWidget(row); }
// The layout becomes a child of rows_, and the widgets in it are reparented to this group,
// whatever parent they were created with.
void PaneGroup::add(QLayout* row) { rows_->addLayout(row); }

QLabel* paneNote(const QString& text, QWidget* parent, TavrinDesign::TextStyle style) {
    auto* note = new SecondaryLabel(text, parent);
    note->setWordWrap(true);
    note->setFont(TavrinDesign::fontOfStyle(note->font(), style));
    return note;
}

// Makes the button checkable but not exclusive; that takes a button group on the caller's side.
QPushButton* segmentButton(const QString& title, QWidget* parent) { return new SegmentButton(title, parent); }
