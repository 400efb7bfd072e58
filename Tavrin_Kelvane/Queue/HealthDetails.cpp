/*
 * Builds the health panel once, in its constructor: a headline with the score, then one row per
 * deduction, or a single line saying all is well. The texts come from HealthTexts, and the widgets
 * are children of the panel, which deletes them. There is no update method, so a changed health
 * needs a new panel.
 */
#include "Tavrin_Kelvane/Queue/HealthDetails.hpp"

#include "Tavrin_Kelvane/Queue/HealthTexts.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

HealthDetails::HealthDetails(const Health& health, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    QFont headline = TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::headline);
    headline.setWeight(QFont::DemiBold);
    // The title and the reasons under it speak the same language.
    const AppLanguage language = Language::current();
    column->addWidget(new QueueWidgets::LineText(QString::fromStdString(HealthTexts::title(health, language)), headline,
                                                 Tint::primary, false, false, this));
    const std::vector<HealthTexts::Line> lines = HealthTexts::lines(health, language);
    for (const HealthTexts::Line& line : lines) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        // The reason has the stretch and wraps in the space left over; the points keep their own
        // width and stay at the top, beside the reason's first line.
        row->addWidget(new QueueWidgets::WrapText(QString::fromStdString(line.reason), font(), Tint::primary, 0, this), 1);
        row->addWidget(new QueueWidgets::LineText(QString::fromStdString(line.points), font(), Tint::secondary, false, true, this), 0,
                       Qt::AlignTop);
        column->addLayout(row);
    }
    // Without deductions the title would stand alone, so this line takes the place of the rows.
    if (lines.empty())
        column->addWidget(new QueueWidgets::LineText(QString::fromStdString(HealthTexts::allWell(language)), font(), Tint::secondary, false, false, this));
    // Wider where a larger text needs it: the title is never cut, the reasons wrap.
    setFixedWidth(std::max(width, column->minimumSize().width()));
}
