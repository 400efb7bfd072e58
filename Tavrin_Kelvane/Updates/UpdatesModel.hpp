#pragma once
// The full update check of the installed applications and of the product itself, run off
// the GUI thread, and its last report. One check at a time: a second request while one
// runs does nothing. A report that reached the product's own feed tells the self-updater
// what it found (a feed that did not answer leaves the self-updater as it was).

#include "VantorCore/Updates/UpdateRecords.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class SelfUpdater;
class SerialQueue;

class UpdatesModel : public QObject {
    Q_OBJECT

public:
    // The check itself, given the running copy's version and build; by default the installed
    // apps (20 s to list them) against their feeds, the country of ICU's default locale
    // (else "US") and the stored TestFlight key. Runs on the model's own queue.
    using Check = std::function<AppUpdates::Report(const std::string& version, const std::string& build)>;

    explicit UpdatesModel(SelfUpdater& updater, Check check = {}, QObject* parent = nullptr);
    ~UpdatesModel() override;

    void check();
    bool checking() const { return checking_; }
    const std::optional<AppUpdates::Report>& report() const { return report_; }
    SelfUpdater& updater() const { return updater_; }
    // The screenshot renderer's report, placed as it is: the self-updater is told nothing.
    void preview(AppUpdates::Report report);

    // The country updates are looked up for: ICU's default region, else "US".
    static std::string country();

Q_SIGNALS:
    void changed();

private:
    void apply(AppUpdates::Report report);

    SelfUpdater& updater_;
    Check check_;
    bool checking_ = false;
    std::optional<AppUpdates::Report> report_;
    std::unique_ptr<SerialQueue> work_;
};
