/*
 * Shows the CPU, memory, temperature and disk rows, with the other volumes folded out below them.
 * The bars are made once and display() refills them from each snapshot, using the figures
 * LoadPageFigures works out. The disk button only emits signals: the fold state lives with the
 * caller and comes back as display()'s disksOpen. Volume rows are kept by path and reused from one
 * display to the next.
 */
#include "Tavrin_Kelvane/Popover/ResourceBlock.hpp"

#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"
#include "Tavrin_Kelvane/Popover/RowButton.hpp"
#include "Tavrin_Kelvane/Popover/VolumeRow.hpp"
#include "Tavrin_Kelvane/SmallViews/ResourceBar.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <set>

namespace {

constexpr int rowSpacing = 8;
constexpr int volumeSpacing = 4;

TavrinDesign::TavrinMeasure measureOf(const ResourceRowFigures& row) {
    return TavrinDesign::TavrinMeasure(row.value, {row.low, row.high}, QString::fromStdString(row.barUnit));
}

ResourceBar* makeBar(const ResourceRowFigures& row, QWidget* parent) {
    auto* bar = new ResourceBar(QString::fromStdString(row.title), measureOf(row), QString::fromStdString(row.text),
                                QString::fromStdString(row.unit), row.disclosure, parent);
    bar->setToolTip(QString::fromStdString(row.tooltip));
    return bar;
}

// Leaves the title alone: it is set once, in makeBar(), so a row must keep the same title for its
// whole life.
void setBar(ResourceBar* bar, const ResourceRowFigures& row) {
    bar->set(measureOf(row), QString::fromStdString(row.text), QString::fromStdString(row.unit));
    bar->setDisclosure(row.disclosure);
    bar->setToolTip(QString::fromStdString(row.tooltip));
}

}  // namespace

ResourceBlock::ResourceBlock(QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(rowSpacing);
    // Default metrics give the bars a title, a unit and a range before there is a real sample.
    const SystemMetrics none;
    cpu_ = makeBar(LoadPageFigures::cpuRow(none.cpu), this);
    memory_ = makeBar(LoadPageFigures::memoryRow(none.memory), this);
    // temperatureRow() gives nothing without a CPU temperature, so a made-up 20 degrees makes the
    // dereference valid. The bar stays hidden until a real reading replaces it.
    SensorReport cool;
    cool.cpuCelsius = 20;
    temperature_ = makeBar(*LoadPageFigures::temperatureRow(cool), this);
    temperature_->hide();
    diskButton_ = new RowButton(this);
    auto* diskRow = new QHBoxLayout(diskButton_);
    diskRow->setContentsMargins(0, 0, 0, 0);
    disk_ = makeBar(LoadPageFigures::diskRow({}, false, false), diskButton_);
    diskRow->addWidget(disk_);
    diskButton_->hide();
    connect(diskButton_, &RowButton::clicked, this, [this] {
        // hasOthers_ is read at the moment of the click, so one connection follows the latest
        // snapshot: it folds the list when there is one and opens the disk otherwise.
        if (hasOthers_) Q_EMIT toggleDisks();
        else Q_EMIT openDisk();
    });
    volumes_ = new QWidget(this);
    volumesLayout_ = new QVBoxLayout(volumes_);
    volumesLayout_->setContentsMargins(0, 0, 0, 0);
    volumesLayout_->setSpacing(volumeSpacing);
    volumes_->hide();
    for (QWidget* row : {static_cast<QWidget*>(cpu_), static_cast<QWidget*>(memory_),
                         static_cast<QWidget*>(temperature_), static_cast<QWidget*>(diskButton_), volumes_}) {
        stack->addWidget(row);
    }
}

void ResourceBlock::display(const VantorSnapshot& snapshot, bool disksOpen) {
    const SystemMetrics& metrics = snapshot.metrics;
    setBar(cpu_, LoadPageFigures::cpuRow(metrics.cpu));
    setBar(memory_, LoadPageFigures::memoryRow(metrics.memory));
    if (const std::optional<ResourceRowFigures> row = LoadPageFigures::temperatureRow(snapshot.sensors)) {
        setBar(temperature_, *row);
        temperature_->setVisible(true);
    } else {
        temperature_->setVisible(false);
    }
    const std::optional<SystemMetrics::Volume> boot = metrics.bootVolume();
    const std::vector<SystemMetrics::Volume> others = LoadPageFigures::otherVolumes(metrics);
    hasOthers_ = !others.empty();
    diskButton_->setVisible(boot.has_value());
    if (boot) {
        const ResourceRowFigures row = LoadPageFigures::diskRow(*boot, hasOthers_, disksOpen);
        setBar(disk_, row);
        // The button around the bar gets the same tooltip as the bar itself.
        diskButton_->setToolTip(QString::fromStdString(row.tooltip));
    }
    // With disksOpen true but no other volumes, or no boot volume to fold them under, the list
    // stays hidden. Rows are not updated while folded; the next unfolding brings them up to date.
    const bool listed = boot && disksOpen && hasOthers_;
    if (listed) showVolumes(others);
    volumes_->setVisible(listed);
}

// Brings the rows in line with the given list: it makes missing ones, refills and reorders the
// rest, and deletes those whose path is gone.
void ResourceBlock::showVolumes(const std::vector<SystemMetrics::Volume>& others) {
    std::set<std::string> present;
    for (std::size_t i = 0; i < others.size(); ++i) {
        const SystemMetrics::Volume& volume = others[i];
        present.insert(volume.path);
        // A reference into the map: a new path starts as null, and the row assigned below is
        // stored in the map directly. Two entries with the same path would share one row.
        VolumeRow*& row = volumeRows_[volume.path];
        if (!row) {
            row = new VolumeRow(QString::fromStdString(volume.path), volumes_);
            // A child made after its parent is already on screen stays hidden until it is shown.
            row->show();
            connect(row, &VolumeRow::clicked, this, [this, path = row->path()] { Q_EMIT openVolume(path); });
        }
        row->set(QString::fromStdString(volume.name), QString::fromStdString(LoadPageFigures::volumeUsage(volume)),
                 LoadPageFigures::volumeFill(volume));
        // In the order the volumes were read.
        if (volumesLayout_->indexOf(row) != static_cast<int>(i)) {
            volumesLayout_->removeWidget(row);
            volumesLayout_->insertWidget(static_cast<int>(i), row);
        }
    }
    for (auto it = volumeRows_.begin(); it != volumeRows_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        // Deleting the row takes it out of the layout as well. erase() returns the next entry,
        // which keeps the loop valid while it removes.
        delete it->second;
        it = volumeRows_.erase(it);
    }
}
