/*
 * Lays out a section as a heading line above an empty column, all built once in the constructor.
 * The column goes to a block list, which the owner of the section fills through blocks(); later
 * updates change the title text and those blocks, while the heading itself stays.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSection.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Cards {

using namespace TavrinDesign;

namespace {

// The rule after the title: the secondary colour at 0.2, 1 point high.
class Rule : public QWidget {
public:
    explicit Rule(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = secondaryForeground(palette());
        // The alpha is multiplied, not replaced, because the secondary colour may already be
        // translucent: 0.5 becomes 0.1.
        color.setAlphaF(color.alphaF() * 0.2f);
        painter.fillRect(rect(), color);
    }
};

}  // namespace

CardSection::CardSection(QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    title_ = new SecondaryLabel(QString(), this);
    QFont font = fontOfStyle(this->font(), TextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    font.setCapitalization(QFont::AllUppercase);
    title_->setFont(font);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addWidget(new Rule(this), 1, Qt::AlignVCenter);
    stack->addLayout(header);
    auto* content = new QVBoxLayout;
    content->setSpacing(spacing);
    stack->addLayout(content);
    // The list gets the inner column and not `stack`, so the heading stays outside what the list
    // manages.
    blocks_ = std::make_unique<BlockList>(content);
}

void CardSection::setTitle(const QString& title) {
    // An unchanged title leaves the label alone, so callers may pass it at every refresh.
    if (title_->text() != title) title_->setText(title);
}

QString CardSection::title() const { return title_->text(); }

}  // namespace Cards
