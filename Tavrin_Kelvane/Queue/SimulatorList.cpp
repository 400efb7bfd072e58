/*
 * Shows a row for each simulator device and shuts devices down without blocking the interface. A
 * click marks the device busy, which turns its button into a spinner, and hands the call to that
 * device's worker. The outcome is posted back to the list's own thread, where the mark is cleared,
 * a failure is noted and the owner's callback runs. The worker uses copied strings and needs the
 * list only as the target of that post. State changes don't touch the rows directly but ask for
 * one deferred rebuild.
 */
#include "Tavrin_Kelvane/Queue/SimulatorList.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Queue/CoreFailure.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Queue/SimulatorRows.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

SimulatorList::SimulatorList(std::vector<SimLedger::Device> devices, std::function<void()> done, QWidget* parent)
    : QWidget(parent), devices_(std::move(devices)), done_(std::move(done)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

SimulatorList::~SimulatorList() {
    // Shutdowns under way finish first; what they post back is dropped with this list.
    workers_.clear();
}

void SimulatorList::setDevices(std::vector<SimLedger::Device> devices) {
    // An unchanged list keeps its widgets, so a button isn't replaced under the pointer on each
    // publish.
    if (devices == devices_) return;
    devices_ = std::move(devices);
    rebuildLater();
}

// Null for an unknown device and also while one is shutting down, since its row then has a spinner
// and no button.
QPushButton* SimulatorList::shutDownButton(const std::string& udid) const {
    auto found = buttons_.find(udid);
    return found == buttons_.end() ? nullptr : found->second;
}

void SimulatorList::shutDown(const SimLedger::Device& device) {
    // The button stays until the deferred rebuild, so a second click can still arrive and is
    // ignored here.
    if (busy_.count(device.udid)) return;
    busy_.insert(device.udid);
    failed_.reset();
    rebuildLater();
    // Looking up a new udid inserts a null pointer, filled on the next line; later shutdowns of
    // the device reuse its worker.
    std::unique_ptr<SerialQueue>& worker = workers_[device.udid];
    if (!worker) worker = std::make_unique<SerialQueue>("vantor.simstop");
    worker->async([this, udid = device.udid, name = device.name] {
        bool ok = false;
        std::string failure;
        try {
            // ok is set before the log call, so an exception from logging is reported but the
            // shutdown still counts as done.
            ok = SimLedger::shutDown(udid);
            if (ok) VantorStore::log({Clock::now(), "owner", "simulator_shutdown", 0, name, "by the owner"});
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Widgets may be touched only on their own thread, so the result travels as a queued call;
        // Qt discards it if the list is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, udid, name, ok, failure] {
                if (!failure.empty()) reportCoreFailure(failure);
                finishShutDown(udid, name, ok);
            },
            Qt::QueuedConnection);
    });
}

void SimulatorList::finishShutDown(const std::string& udid, const std::string& name, bool ok) {
    busy_.erase(udid);
    // Only one name is kept, so a later failure replaces an earlier one, and starting another
    // shutdown clears it.
    if (!ok) failed_ = name;
    rebuildLater();
    if (done_) done_();
}

void SimulatorList::rebuildLater() {
    if (pending_) return;
    pending_ = true;
    // Must not run at once: shutDown is called from a button's clicked signal, and rebuild deletes
    // that very button.
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void SimulatorList::rebuild() {
    pending_ = false;
    // Deleting the content deletes its rows and buttons too, so the pointers in buttons_ are
    // dropped straight after.
    delete content_;
    buttons_.clear();
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const SimLedger::Device& device : devices_) column->addWidget(row(device, content_));
    if (failed_) {
        column->addWidget(new QueueWidgets::WrapText(QString::fromStdString(SimulatorRows::failed(*failed_)),
                                       TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::callout), Tint::orange, 0, content_));
    }
    layout_->addWidget(content_);
}

QWidget* SimulatorList::row(const SimLedger::Device& device, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new QueueWidgets::SymbolView("iphone", Tint::secondary, 16, box), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(new QueueWidgets::LineText(QString::fromStdString(device.name), font(), Tint::primary, true, false, box));
    // toLatin1 gives 0 for a separator outside Latin-1, such as the Arabic one, and then a point
    // is used; a German locale gives a comma.
    const char separator = QLocale().decimalPoint().at(0).toLatin1();
    texts->addWidget(new QueueWidgets::WrapText(QString::fromStdString(SimulatorRows::detail(device, separator ? separator : '.')),
                                  TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::callout), Tint::secondary, 2, box));
    line->addLayout(texts, 1);
    line->addSpacing(4);
    if (busy_.count(device.udid)) {
        line->addWidget(new Spinner(box), 0, Qt::AlignVCenter);
    } else {
        auto* button = new QPushButton(QStringLiteral("Выключить"), box);
        // Keeps the Enter key in a dialog from triggering a shutdown by default.
        button->setAutoDefault(false);
        button->setFont(TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::callout));
        button->setAccessibleName(QString::fromStdString("Выключить симулятор " + device.name));
        // The device is captured by value, because devices_ may be replaced while this button is
        // still on screen.
        connect(button, &QPushButton::clicked, this, [this, device] { shutDown(device); });
        buttons_[device.udid] = button;
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
    return box;
}
