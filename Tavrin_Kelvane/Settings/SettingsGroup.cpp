/*
 * Builds the titled boxes that settings panes fill with rows, and the notes placed among them. The
 * title is a label above the box; rows go into a layout that belongs to the box.
 */
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The box the rows sit on: the text colour at 4 % over the window.
class GroupBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Asked for at each paint, so the tint follows a changed palette.
        QColor fill = TavrinDesign::primaryForeground(palette());
        fill.setAlphaF(0.04);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, fill);
    }
};

}  // namespace

SettingsGroup::SettingsGroup(std::optional<QString> title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Without a title no label is made, and title() returns null.
    if (title) {
        title_ = paneNote(*title, this, TavrinDesign::TextStyle::subheadline);
        QFont font = title_->font();
        font.setWeight(QFont::DemiBold);
        title_->setFont(font);
        title_->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(title_);
    }
    box_ = new GroupBox(this);
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(12, 12, 12, 12);
    rows_->setSpacing(10);
    layout->addWidget(box_);
}

// Qt makes the row a child of the box, whatever parent it was created with.
void SettingsGroup::add(QWidget* row) { rows_->addWidget(row); }
void SettingsGroup::add(QLayout* row) { rows_->addLayout(row); }

QLabel* settingsNote(const QString& text, QWidget* parent) {
    QLabel* note = paneNote(text, parent);
    if (!text.contains(QLatin1Char('`'))) return note;
    const QStringList pieces = text.split(QLatin1Char('`'));
    QString html;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Escaped because the label turns to rich text, where a < would start a tag.
        const QString piece = pieces[i].toHtmlEscaped();
        // Odd pieces lay between backticks: "run `x` now" splits into "run ", "x" and " now", and
        // piece 1 becomes code. A leading backtick yields an empty piece 0, so the count still
        // holds.
        html += i % 2 == 1 ? QStringLiteral("<code>%1</code>").arg(piece) : piece;
    }
    note->setTextFormat(Qt::RichText);
    note->setText(html);
    return note;
}
