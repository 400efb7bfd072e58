/*
 * Shows a short column of power texts that is rebuilt whole whenever the history model reports a
 * change or the UPS flag flips. Showing the widget reloads the model and starts a minute timer,
 * and hiding it stops the timer. While screenshots are rendered the model is loaded once on
 * showing and the timer is not started. The link at the bottom runs a replaceable action.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryGlance.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/StackCard.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerTexts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace powerHistoryGlanceFile {
namespace {

using namespace TavrinDesign;

constexpr int minuteMs = 60'000;

QLabel* glanceCaption(QWidget* parent, const std::string& content, bool wraps = true) {
    QLabel* label = Cards::makeText(parent, TextStyle::caption, true, wraps);
    Cards::setText(*label, content);
    return label;
}

}  // namespace
}  // namespace powerHistoryGlanceFile

using namespace powerHistoryGlanceFile;

PowerHistoryGlance::PowerHistoryGlance(bool ups, QWidget* parent)
    : QWidget(parent), model_(new PowerHistoryModel(this)), ups_(ups), minute_(new QTimer(this)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    minute_->setInterval(minuteMs);
    connect(minute_, &QTimer::timeout, this, [this] {
        if (!PowerHistoryModel::renderingScreenshots()) model_->reload();
    });
    // The monitor is looked up at the click, not here, and without one the link does nothing.
    openHistory = [] {
        if (Monitor* monitor = Monitor::shared()) MainWindow::show(*monitor, MainSection::power);
    };
    connect(model_, &PowerHistoryModel::changed, this, [this] { present(); });
    // Builds the lines before any data is loaded, so lines_ is set from construction on; texts()
    // uses it unchecked.
    present();
}

void PowerHistoryGlance::setUps(bool ups) {
    // The same flag again must not rebuild the column.
    if (ups == ups_) return;
    ups_ = ups;
    present();
}

void PowerHistoryGlance::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (PowerHistoryModel::renderingScreenshots()) {
        model_->load();
    } else {
        // Reloads at once, since the figures may have aged while the widget was hidden and the
        // first tick is a minute away.
        model_->reload();
        minute_->start();
    }
}

void PowerHistoryGlance::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    minute_->stop();
}

void PowerHistoryGlance::present() {
    // The old lines leave the layout and the widget right away, so they neither take up room nor
    // show beside the new ones. Their deletion waits for the event loop, so a handler still
    // running in one of them keeps its object.
    if (lines_) {
        layout_->removeWidget(lines_);
        lines_->hide();
        lines_->setParent(nullptr);
        lines_->deleteLater();
    }
    lines_ = new QWidget(this);
    auto* column = new QVBoxLayout(lines_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Three cases: no summary yet adds no line, a summary without a main total says that the
    // history is about to begin, and one with a total gives today's energy row.
    if (const std::optional<PowerSummary>& today = model_->today()) {
        if (const std::optional<PowerSummary::Total> main = today->main()) {
            auto* row = new Cards::Row(lines_);
            row->set({"Сегодня · " + PowerTexts::measureTitle(main->measure), PowerTexts::energyText(main->kwh, model_->place),
                      std::nullopt, {}});
            column->addWidget(row);
        } else {
            column->addWidget(glanceCaption(lines_, "История питания начнётся с этой минуты."));
        }
    }
    if (ups_) {
        // Without a UPS neither the outage line nor the phone notice is made.
        const std::optional<PowerOutage> last = model_->lastOutage();
        column->addWidget(glanceCaption(lines_, last ? PowerTexts::wordsInOrder("Последнее отключение: " + PowerTexts::outageText(*last, model_->now(), model_->place), model_->place)
                                               : "Отключений питания не было."));
        // An empty state leaves the notice out; true gives the plain text, false the crossed-out
        // phone and the text in orange.
        if (const std::optional<bool> push = PowerTexts::powerPushState()) {
            auto* line = new QHBoxLayout;
            line->setSpacing(4);
            auto* symbol = new Cards::CardSymbol(12, lines_);
            symbol->set(*push ? "iphone.radiowaves.left.and.right" : "iphone.slash",
                        *push ? std::nullopt : std::optional(Cards::CardColor::orange));
            line->addWidget(symbol, 0, Qt::AlignTop);
            QLabel* notice = glanceCaption(lines_, *push ? "iPhone узнаёт, когда пропадает питание"
                                                   : "iPhone не узнает об отключении: включите «Пропало и вернулось питание» в его настройках уведомлений.");
            // The warning in the cards' orange, in light and dark alike.
            if (auto* label = dynamic_cast<SecondaryLabel*>(notice); label && !*push)
                label->setColour([](const QPalette& palette) { return Cards::resolve(Cards::CardColor::orange, palette); });
            // The notice takes all the width beside the symbol, so its text wraps there, while the
            // symbol stays at the first line.
            line->addWidget(notice, 1);
            column->addLayout(line);
        }
    }
    auto* link = new QLabel(lines_);
    link->setFont(fontOfStyle(font(), TextStyle::callout));
    link->setTextFormat(Qt::RichText);
    // The link in the cards' blue, which reads on light and dark windows alike.
    const QString blue = Cards::resolve(Cards::CardColor::blue, palette()).name();
    // The address only makes the text a link; the handler below ignores its value.
    link->setText(QStringLiteral("<a href=\"power\" style=\"color:%1\">История питания…</a>").arg(blue));
    // Reads openHistory at the click, so an action assigned later works without rebuilding the
    // lines, and an empty one is skipped.
    connect(link, &QLabel::linkActivated, this, [this] {
        if (openHistory) openHistory();
    });
    column->addWidget(link);
    layout_->addWidget(lines_);
    // A child created under a visible parent starts hidden, so the new lines are shown explicitly;
    // after that the parent layout learns that the height may have changed.
    lines_->show();
    updateGeometry();
}

QStringList PowerHistoryGlance::texts() const {
    QStringList out;
    // Direct children come in the order present() created them, which is also their order on
    // screen. Labels nested inside a row are not visited; the row adds one "label = value" text
    // instead. The link's text comes with its HTML.
    for (QWidget* w : lines_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
        if (auto* row = dynamic_cast<Cards::Row*>(w))
            out << QString::fromStdString(row->model().label + " = " + row->model().value);
    }
    return out;
}
