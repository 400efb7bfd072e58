/*
 * Makes plain label views out of a single snapshot. heavyPrograms() filters, ranks and cuts a copy
 * of the app list, appsPage() wraps it so that its caller gets a widget in any case, and
 * systemSection() prints the CPU temperature. The labels hold fixed text, so a newer snapshot
 * needs newly made views.
 */
#include "Tavrin_Kelvane/Popover/NeighbourViews.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

// stand-in until merge: the programs and the system section are drawn by their own
// parts; until those are in this branch these plain forms stand in.
namespace NeighbourViews {
namespace {

QWidget* column(QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return view;
}

}  // namespace

QWidget* heavyPrograms(Monitor&, const VantorSnapshot& snapshot, QWidget* parent) {
    std::vector<AppGroup> apps;
    for (const AppGroup& app : snapshot.apps)
        if (app.category == ProcessCategory::userApp) apps.push_back(app);
    // Returns before any widget is made, so an empty result leaves nothing behind in the parent.
    if (apps.empty()) return nullptr;
    // One percent of CPU weighs as much as 50 million bytes of memory. An app at 10% with 500 MB
    // scores 5e8 + 5e8 = 1e9 and goes ahead of an idle one with 900 MB, at 9e8.
    std::sort(apps.begin(), apps.end(), [](const AppGroup& a, const AppGroup& b) {
        return a.cpuPercent * 5e7 + double(a.memoryBytes) > b.cpuPercent * 5e7 + double(b.memoryBytes);
    });
    // The minimum keeps resize() from growing a shorter list with blank entries: two apps stay
    // two.
    apps.resize(std::min<std::size_t>(apps.size(), 3));
    QWidget* view = column(parent);
    view->layout()->addWidget(new QLabel(QStringLiteral("Тяжёлые программы"), view));
    for (const AppGroup& app : apps) {
        view->layout()->addWidget(new QLabel(QString::fromStdString(app.name + "  " + NumberText::fixed0(app.cpuPercent) +
                                                                    "%  " + formatMegabytesOrGigabytes(app.memoryBytes)),
                                             view));
    }
    return view;
}

QWidget* appsPage(Monitor& monitor, const VantorSnapshot& snapshot, QWidget* parent) {
    QWidget* view = heavyPrograms(monitor, snapshot, parent);
    // Turns the null of an empty list into an empty widget.
    return view ? view : new QWidget(parent);
}

// Without a sensor report or a CPU temperature the column comes back empty, not null.
QWidget* systemSection(Monitor&, const VantorSnapshot& snapshot, QWidget* parent) {
    QWidget* view = column(parent);
    if (snapshot.sensors && snapshot.sensors->cpuCelsius)
        view->layout()->addWidget(
            new QLabel(QStringLiteral("Процессор ") + QString::fromStdString(NumberText::rounded(*snapshot.sensors->cpuCelsius)) +
                           QStringLiteral(" °C"),
                       view));
    return view;
}

}  // namespace NeighbourViews
