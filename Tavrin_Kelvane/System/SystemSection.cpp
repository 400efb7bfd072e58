/*
 * Keeps a column of IconRow widgets in step with the latest readings. Snapshots from the monitor
 * reach setReadings(), which has the rows computed, lets KeyedRows match them to widgets by key,
 * and then adds, removes or moves the fan controls below them. The column's layout ends in a
 * stretch, and the positions used for the controls depend on it staying last.
 */
#include "Tavrin_Kelvane/System/SystemSection.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Apps/KeyedRows.hpp"
#include "Tavrin_Kelvane/Apps/SnapshotFollower.hpp"
#include "Tavrin_Kelvane/Fans/FanControlBlock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/SmallViews/Section.hpp"
#include "Tavrin_Kelvane/System/IconRow.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QVBoxLayout>

namespace {

bool fanHelperDebug() {
    // Read again for each sensor report, so a changed setting takes effect with the next one;
    // missing defaults or an unset flag count as false.
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    return defaults && defaults->flag("FanHelperDebug").value_or(false);
}

}  // namespace

SystemSection::SystemSection(Monitor& monitor, Options options, QWidget* parent)
    : SystemSection(monitor.fans(), options, parent) {
    // The delegated constructor has finished by now, so the layout and keyed_ exist before a
    // snapshot can arrive.
    new SnapshotFollower(*this, monitor, [this](const VantorSnapshot& snapshot) {
        setReadings(snapshot.sensors, snapshot.zombies);
    });
}

SystemSection::SystemSection(FanController& fans, Options options, QWidget* parent)
    : QWidget(parent), fans_(fans), options_(options) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    rows_ = new QVBoxLayout(column);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(spacing);
    rows_->addStretch(0);  // the fan controls go before it
    if (options_.titled && !options_.onlyFans) outer->addWidget(new Section(QStringLiteral("Система"), column, this));
    else outer->addWidget(column);
    // Needs rows_ to exist, and must come before the setReadings() call, which uses keyed_.
    keyed_ = std::make_unique<KeyedRows<IconRow>>(rows_);
    setReadings(std::nullopt, std::nullopt);
}

SystemSection::~SystemSection() = default;

void SystemSection::setReadings(const std::optional<SensorReport>& sensors, const std::optional<ZombieReport>& zombies) {
    std::vector<SystemRow> shown;
    // Without sensors the list stays empty and this stays false, so old rows and the fan controls
    // go away rather than show stale figures.
    bool controls = false;
    if (sensors) {
        if (!options_.onlyFans) shown = systemRows(*sensors, zombies);
        for (SystemRow& fan : fanRows(*sensors)) shown.push_back(std::move(fan));
        controls = fanControlsShown(*sensors, fanHelperDebug());
    }
    keyed_->show(
        shown, [](const SystemRow& row) { return row.key; }, [this](const SystemRow&) { return new IconRow(this); },
        [](IconRow& widget, const SystemRow& row) { widget.set(row); });
    if (controls && !fanControls_) {
        fanControls_ = new FanControlBlock(fans_, true, this);
        rows_->insertWidget(rows_->count() - 1, fanControls_);
    } else if (!controls && fanControls_) {
        delete fanControls_;
        fanControls_ = nullptr;
    }
    if (fanControls_) {
        // The number of rows may have changed, so the controls are taken out and put back just
        // before the stretch. With three rows, the controls and the stretch, removal leaves four
        // items and index 3 is right after the last row.
        rows_->removeWidget(fanControls_);
        rows_->insertWidget(rows_->count() - 1, fanControls_);
        fanControls_->refresh();
    }
}

std::vector<IconRow*> SystemSection::rows() const { return keyed_->rows(); }

IconRow* SystemSection::row(const std::string& key) const { return keyed_->find(key); }
