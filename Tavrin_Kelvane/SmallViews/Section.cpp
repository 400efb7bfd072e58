/*
 * Stacks a title label over a content widget; the title's text is kept in the label only.
 */
#include "Tavrin_Kelvane/SmallViews/Section.hpp"

#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"

#include <QVBoxLayout>

Section::Section(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), title_(new SecondaryLabel(title, this)), content_(content) {
    // Starts from the label's own font, so only the weight changes.
    QFont font = title_->font();
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    stack->addWidget(title_, 0, Qt::AlignLeading);
    // Adding the content to the layout makes this section its parent and so its owner.
    stack->addWidget(content_);
}

QString Section::title() const { return title_->text(); }
