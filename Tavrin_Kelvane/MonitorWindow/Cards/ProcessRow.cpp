/*
 * Draws one process as a line of icon, name, tag and value, above an indented detail line. The
 * constructor builds all the widgets once, with the tag and the detail hidden; set() then refills
 * them for whichever process the row stands for now, and looks the icon up again only when the
 * program's path changes. The getters read the widgets back, so they report what the row was last
 * given.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/ProcessRow.hpp"

#include "Platform/AppRoots.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Apps/AITag.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"
#include "Tavrin_Kelvane/Suggestions/AppIcon.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Cards {

using namespace TavrinDesign;

std::string processHelp(const ProcessSample& process) {
    std::string help = process.name + " · PID " + std::to_string(process.pid);
    if (process.appName) help += " · " + *process.appName;
    return help;
}

bool tagsAsAI(const ProcessSample& process) {
    return process.category == ProcessCategory::aiAgent || process.category == ProcessCategory::aiTask;
}

// One line of text that gives up its middle when the room is short.
class ProcessRow::MiddleElided : public QWidget {
public:
    explicit MiddleElided(QWidget* parent) : QWidget(parent) {
        // Preferred lets the layout squeeze the name below its size hint, down to
        // minimumSizeHint(); that squeeze is what brings the elision about.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        // The size hint follows the text, so the layout has to be told as well; update() alone
        // would repaint the new name in the old width.
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        // The extra pixel is slack, so a name given its full hint is not elided over a rounding
        // difference.
        return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Elided at paint time from the full text, so the cut follows each resize and text() still
        // returns the whole name.
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading,
                         fontMetrics().elidedText(text_, Qt::ElideMiddle, width()));
    }

private:
    QString text_;
};

ProcessRow::ProcessRow(QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    const QFont callout = fontOfStyle(font(), TextStyle::callout);
    icon_ = new QLabel(this);
    icon_->setFixedSize(iconSide, iconSide);
    name_ = new MiddleElided(this);
    name_->setFont(callout);
    tag_ = aiTag(this);
    tag_->hide();
    value_ = new QueueWidgets::LineText(QString(), callout, Tint::primary, false, true, this);
    line->addWidget(icon_, 0, Qt::AlignVCenter);
    line->addWidget(name_, 0, Qt::AlignVCenter);
    line->addWidget(tag_, 0, Qt::AlignVCenter);
    // Tops the layout's own spacing of 6 up to a gap of at least 8 before the value; the stretch
    // takes the room left over and pushes the value to the far end.
    line->addSpacing(8 - 6);
    line->addStretch(1);
    line->addWidget(value_, 0, Qt::AlignVCenter);
    stack->addLayout(line);
    auto* second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->addSpacing(detailIndent);
    detail_ = new QueueWidgets::LineText(QString(), fontOfStyle(font(), TextStyle::caption), Tint::secondary, true,
                                         true, this);
    detail_->hide();
    second->addWidget(detail_, 1);
    stack->addLayout(second);
}

void ProcessRow::set(const ProcessSample& process, const std::string& value,
                     const std::optional<std::string>& detail) {
    // The icon of the app the program is installed as, looked up once per program.
    if (!iconSet_ || process.path != iconPath_) {
        // The flag makes the first call load an icon even for an empty path, which would equal the
        // initial iconPath_.
        iconSet_ = true;
        iconPath_ = process.path;
        const std::optional<std::string> root = AppRoots::rootOf(process.path);
        const QIcon icon = root ? appIcon(*root, std::nullopt) : genericAppIcon();
        // Rendered for the screen's pixel ratio, so the icon stays sharp on a scaled display.
        icon_->setPixmap(icon.pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    }
    name_->setText(QString::fromStdString(process.name));
    tag_->setVisible(tagsAsAI(process));
    value_->setText(QString::fromStdString(value));
    detail_->setText(QString::fromStdString(detail.value_or("")));
    detail_->setVisible(detail.has_value());
    setToolTip(QString::fromStdString(processHelp(process)));
}

QString ProcessRow::name() const { return name_->text(); }
QString ProcessRow::value() const { return value_->text(); }
std::optional<QString> ProcessRow::detail() const {
    // isHidden() tells whether the label itself was hidden, not whether it is on screen, so the
    // answer also holds before the window is shown.
    if (detail_->isHidden()) return std::nullopt;
    return detail_->text();
}
bool ProcessRow::tagged() const { return !tag_->isHidden(); }
QPixmap ProcessRow::icon() const { return icon_->pixmap(); }

}  // namespace Cards
