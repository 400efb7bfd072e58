/*
 * Runs an update check on a serial queue and brings the finished report back to the GUI thread.
 * check() reads the running copy's version first, the queue does the slow work, and a call posted
 * to the application object passes the report to apply(). apply() stores it, tells the
 * self-updater and emits changed(). The queued work touches neither checking_ nor report_, so
 * these two need no lock.
 */
#include "Tavrin_Kelvane/Updates/UpdatesModel.hpp"

#include "Platform/AppRoots.hpp"
#include "Platform/WorkQueue.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"
#include "VantorCore/Updates/TestFlight.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <unicode/locid.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr double listingSeconds = 20;

AppUpdates::Report checkThisMachine(const SelfUpdate::Settings& settings, const std::string& version,
                                    const std::string& build, const std::string& installedPath) {
    const std::vector<Uninstall::App> apps = Uninstall::installedApps(false, listingSeconds);
    const AppRoots::Catalogue catalogue(AppRoots::Places::system());
    AppUpdates::CheckInput input;
    input.settings = settings;
    input.country = UpdatesModel::country();
    input.fetch = AppUpdates::live();
    input.testFlight = TestFlight::Client::configured();
    if (SelfUpdate::Product::vantor(settings)) input.own = AppUpdates::Own{version, build, installedPath};
    return AppUpdates::check(apps, catalogue, input);
}

}  // namespace

UpdatesModel::UpdatesModel(SelfUpdater& updater, Check check, QObject* parent)
    : QObject(parent), updater_(updater), check_(std::move(check)), work_(std::make_unique<SerialQueue>("updates.check")) {
    if (!check_) {
        const std::string installed =
            SelfUpdate::defaultRoots().empty() ? std::string() : SelfUpdate::defaultRoots().front() + "/tavrin-kelvane";
        // Settings and path are captured by value because the function runs on the queue, away
        // from the constructor's locals.
        check_ = [settings = SelfUpdate::Settings::builtIn(), installed](const std::string& version,
                                                                        const std::string& build) {
            return checkThisMachine(settings, version, build, installed);
        };
    }
}

UpdatesModel::~UpdatesModel() { work_.reset(); }

std::string UpdatesModel::country() {
    const char* region = icu::Locale::getDefault().getCountry();
    // ICU gives an empty region for a bare language and may give a three-digit area such as "419"
    // for es_419; both fail the length test and become "US".
    return region && std::strlen(region) == 2 ? std::string(region) : std::string("US");
}

void UpdatesModel::check() {
    if (checking_) return;
    checking_ = true;
    Q_EMIT changed();
    const auto [version, build] = updater_.ownVersion();
    QPointer<UpdatesModel> self(this);
    work_->async([self, check = check_, version, build] {
        AppUpdates::Report report = check(version, build);
        // Posted to qApp because the model may be gone by now; `self` is tested on the GUI thread,
        // where the model lives.
        QMetaObject::invokeMethod(qApp, [self, report = std::move(report)]() mutable {
            if (self) self->apply(std::move(report));
        }, Qt::QueuedConnection);
    });
}

void UpdatesModel::preview(AppUpdates::Report report) {
    report_ = std::move(report);
    Q_EMIT changed();
}

void UpdatesModel::apply(AppUpdates::Report report) {
    report_ = std::move(report);
    checking_ = false;
    const bool ownFailed = std::ranges::find(report_->failed, "Tavrin Kelvane") != report_->failed.end();
    if (!ownFailed) {
        const auto own = std::ranges::find_if(report_->updates, [](const AppUpdates::Update& u) {
            return u.source == AppUpdates::Source::tavrin;
        });
        // A check that reached the product's feed but found no newer release passes none, which
        // replaces what an earlier check had noted.
        updater_.note(own != report_->updates.end() ? own->release : std::nullopt);
    }
    Q_EMIT changed();
}
