// The monitor window at four sizes and one module's card, the menu-bar label in its
// combined and separate layouts, and later the desktop widget in its three sizes, all over
// the run's monitor. Only "barMetrics" is staged, for the menu-bar pictures; the user's
// other settings (layout, network style, charts, meter style) show as they are.

#include "Tavrin_Kelvane/MenuBar/BarPart.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSettings.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/MenuBar/StatusLabel.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/FramedModuleCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "Tavrin_Kelvane/Render/BarPicture.hpp"
#include "Tavrin_Kelvane/Render/BarStrip.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "Tavrin_Kelvane/Render/PopoverKeys.hpp"
#include "Tavrin_Kelvane/Render/QuietWindow.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/WidgetPicture.hpp"
#include "TavrinDesign/OffscreenCapture.hpp"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <array>
#include <stdexcept>
#include <string>

namespace Render {

namespace {

using Sizing = TavrinDesign::CaptureOptions::Sizing;

struct MonitorSize {
    std::string_view file;
    QSize size;
    bool processorOpen = false;
    bool wholePage = false;  // taller than `size` where the page needs it, so nothing is scrolled away
};

constexpr std::array<MonitorSize, 4> monitorSizes{{
    {"monitor.png", {1240, 980}},
    {"monitor-narrow.png", {340, 900}, false, true},
    {"monitor-cpu.png", {1240, 1500}, true},
    {"monitor-medium.png", {860, 1300}},
}};

// Every metric, in the order the menu bar shows them.
constexpr const char* allMetrics = "cpu,memory,swap,temperature,disk,network,power,health";

struct TrafficRow {
    std::string_view file;
    NetworkStyle style;
};

constexpr std::array<TrafficRow, 2> trafficRows{{
    {"menubar-traffic-numbers.png", NetworkStyle::numbers},
    {"menubar-traffic-bars.png", NetworkStyle::bars},
}};

struct WidgetRow {
    std::string_view file;
    LoadWidget::Family family;
};

constexpr std::array<WidgetRow, 3> widgetRows{{
    {"widget-small.png", LoadWidget::Family::small},
    {"widget-medium.png", LoadWidget::Family::medium},
    {"widget-large.png", LoadWidget::Family::large},
}};

constexpr int cardPadding = 16;
constexpr int cardWidth = 340;
constexpr double stripSpacing = 14;

TavrinDesign::CaptureOptions exactly(QSize size) {
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = Sizing::exact;
    shaping.size = size;
    return shaping;
}

// The page's height at its width with nothing left to scroll: grown by what the scroll
// bar still reaches, again after the bar has gone and the page has taken its room.
int wholePageHeight(MonitorPage& view, QSize size) {
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    TavrinDesign::OffscreenCapture::settle(0);
    for (int tries = 0; tries < 4; ++tries) {
        const int hidden = view.scrollArea()->verticalScrollBar()->maximum();
        if (hidden <= 0) break;
        size.rheight() += hidden;
        view.resize(size);
        TavrinDesign::OffscreenCapture::settle(0);
    }
    return size.height();
}

// Built as the window builds it, with the processor's card asked for on the page that shows it.
Outcome monitorWindow(RenderRun& run, const MonitorSize& page) {
    // The page tells how old its sample is: as fresh as the running application's.
    run.freshSample();
    MonitorPage::Options options;
    if (page.processorOpen) options.open = OverviewOpen{MonitorModule::cpu};
    MonitorPage view(run.monitor(), options);
    keepSizeHintsInside(view);
    QSize size = page.size;
    if (page.wholePage) size.setHeight(wholePageHeight(view, size));
    run.renderPNG(view, std::string(page.file), exactly(size));
    return Outcome::drawn;
}

Outcome diskCard(RenderRun& run) {
    Monitor& monitor = run.monitor();
    if (!monitor.snapshot()) return Outcome::skipped;
    QWidget view;
    auto* layout = new QVBoxLayout(&view);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    auto* card = new FramedModuleCard(MonitorModule::disk, monitor, &view);
    card->present(*monitor.snapshot(), monitor.history());
    layout->addWidget(card);
    keepSizeHintsInside(view);
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = Sizing::heightForWidth;
    shaping.size = QSize(cardWidth, 0);
    run.renderPNG(view, "monitor-disk.png", shaping);
    return Outcome::drawn;
}

// At its own size: a window's natural size is held within two thirds of the screen.
Outcome barPicture(RenderRun& run, std::vector<QImage> images, double spacing, const std::string& file) {
    BarPicture view(std::move(images), spacing);
    run.renderPNG(view, file, exactly(view.sizeHint()));
    return Outcome::drawn;
}

// The main item as the menu bar shows it now, over every metric.
Outcome menuBar(RenderRun& run) {
    run.stage("barMetrics", DefaultsValue(std::string(allMetrics)));
    Monitor& monitor = run.monitor();
    const BarLabel label =
        statusLabel(monitor.snapshot(), monitor.history(), monitor.traffic(), readBarSettings(run.defaults()));
    return barPicture(run, {labelImage(label)}, 0, "menubar.png");
}

Outcome traffic(RenderRun& run, const TrafficRow& row) {
    const Monitor& monitor = run.monitor();
    if (!monitor.snapshot()) return Outcome::skipped;
    const VantorSnapshot& snapshot = *monitor.snapshot();
    std::vector<BarPart> parts;
    for (BarMetric metric : {BarMetric::cpu, BarMetric::network})
        if (std::optional<BarPart> part = makeBarPart(metric, false, row.style, snapshot, MetricHistory{}, monitor.traffic(), false))
            parts.push_back(std::move(*part));
    return barPicture(run, {menuBarImage(snapshot.assessment.level, parts)}, 0, std::string(row.file));
}

// The last menu-bar picture: the user's own settings go back after it.
Outcome separateStrip(RenderRun& run) {
    const Monitor& monitor = run.monitor();
    Outcome outcome = Outcome::skipped;
    if (monitor.snapshot())
        outcome = barPicture(run, makeSeparateBarStrip(*monitor.snapshot(), monitor), stripSpacing, "menubar-separate.png");
    run.restore("barMetrics");
    putBackPopoverKeys(run);
    return outcome;
}

Outcome widget(RenderRun& run, const WidgetRow& row) {
    const Monitor& monitor = run.monitor();
    if (!monitor.snapshot()) return Outcome::skipped;
    LoadWidgetView::Look look;
    look.dark = run.dark();
    look.language = Language::current();
    WidgetPicture view(WidgetSnapshot(*monitor.snapshot()), row.family, look);
    run.renderPNG(view, std::string(row.file));
    return Outcome::drawn;
}

}  // namespace

Outcome monitorPages(RenderRun& run, std::string_view file) {
    for (const MonitorSize& page : monitorSizes)
        if (page.file == file) return monitorWindow(run, page);
    if (file == "monitor-disk.png") return diskCard(run);
    if (file == "menubar.png") return menuBar(run);
    for (const TrafficRow& row : trafficRows)
        if (row.file == file) return traffic(run, row);
    if (file == "menubar-separate.png") return separateStrip(run);
    for (const WidgetRow& row : widgetRows)
        if (row.file == file) return widget(run, row);
    throw std::invalid_argument("no monitor page " + std::string(file));
}

}  // namespace Render
