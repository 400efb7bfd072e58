/*
 * Runs the daily check and the install on one serial queue and brings their results back to the
 * GUI thread. A check fills available_, which install needs before it prepares a release, swaps it
 * in and quits. The jobs work on copies taken when they are queued, and the members change in
 * calls posted to the application object. checking_ and step_ keep a second daily check or a
 * second install from being queued, and changed() tells the views to read the state again.
 */
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Options/DefaultsWatch.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <filesystem>
#include <unistd.h>

namespace {

constexpr std::string_view autoKey = "autoCheckUpdates";
constexpr std::string_view checkedKey = "updatesCheckedAt";

namespace fs = std::filesystem;

double seconds1970(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

// Whether `path` lies inside `folder` (both made canonical where they exist).
bool inside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path p = fs::weakly_canonical(path, error);
    const fs::path f = fs::weakly_canonical(folder, error);
    // Whole path elements are compared, so /opt/app2 is not inside /opt/app, while the folder
    // itself counts as inside.
    const auto [end, rest] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return end == f.end();
}

}  // namespace

SelfUpdater::SelfUpdater() : SelfUpdater(Hooks{}) {}

// product_ is made from hooks_.settings, so hooks_ must stay declared before it. Hooks left empty
// get their defaults in the body, before anything below can call them.
SelfUpdater::SelfUpdater(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), product_(SelfUpdate::Product::vantor(hooks_.settings)),
      work_(std::make_unique<SerialQueue>("self.update")) {
    if (!hooks_.now) hooks_.now = [] { return Clock::now(); };
    if (!hooks_.fetch) hooks_.fetch = AppUpdates::live(hooks_.http);
    if (!hooks_.runningProgram) {
        hooks_.runningProgram = [] {
            std::error_code error;
            return fs::read_symlink("/proc/self/exe", error).string();
        };
    }
    if (!hooks_.quit) hooks_.quit = [] { QCoreApplication::quit(); };
    if (!hooks_.log) hooks_.log = [](const VantorStore::Action& action) { VantorStore::log(action); };
    if (!hooks_.pid) hooks_.pid = [] { return static_cast<std::int32_t>(::getpid()); };
    autoShown_ = autoCheck();
    connect(new DefaultsWatch(this), &DefaultsWatch::changed, this, [this] {
        // The watch may report a change that does not concern this flag. Only a difference from
        // the last published value is passed on, and as the flag has two values, flipping
        // autoShown_ gives the new one.
        if (autoCheck() == autoShown_) return;
        autoShown_ = !autoShown_;
        Q_EMIT changed();
    });
}

// The queue ends first: a check or install under way finishes before the hooks go.
SelfUpdater::~SelfUpdater() { work_.reset(); }

bool SelfUpdater::autoCheck() const { return StoredOptions::flag(autoKey, true); }

void SelfUpdater::setAutoCheck(bool on) {
    StoredOptions::setFlag(autoKey, on);
    // Read back from the store, so a later notice from the watch finds no difference and does not
    // publish the same change twice.
    autoShown_ = autoCheck();
    Q_EMIT changed();
}

std::pair<std::string, std::string> SelfUpdater::ownVersion() const {
    std::pair<std::string, std::string> own{"0", "0"};
    // For example /opt/app/bin/program gives /opt/app.
    if (!product_) return own;
    // bin/<file> inside the release folder.
    const fs::path folder = fs::path(hooks_.runningProgram()).parent_path().parent_path();
    if (const std::optional<DesktopEntry::Entry> entry = SelfUpdate::releaseEntry(folder.string(), *product_)) {
        const std::string version = SelfUpdate::entryValue(*entry, "X-CFBundleShortVersionString");
        const std::string build = SelfUpdate::entryValue(*entry, "X-CFBundleVersion");
        if (!version.empty()) own.first = version;
        if (!build.empty()) own.second = build;
    }
    return own;
}

void SelfUpdater::checkDaily() {
    // An install under way also holds the check back, since step_ is set until it fails or the
    // application ends.
    if (!product_ || !autoCheck() || step_ || checking_) return;
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    if (!defaults) return;
    const Date now = hooks_.now();
    const double at = seconds1970(now);
    std::optional<double> checked = defaults->real(checkedKey);
    // A date ahead of now (a clock that was wrong) counts as long ago.
    if (checked && *checked > at) checked.reset();
    // Exactly a day is not yet due: with a check stored at 1000, a tick at 87400 returns here and
    // one at 87401 goes on.
    if (checked && at - *checked <= checkEvery) return;
    try {
        defaults->set(checkedKey, at);
    } catch (const DefaultsError&) {
        return;  // not stored: not checked, so a failing document cannot cause a check a tick
    }
    checking_ = true;
    const auto [version, build] = ownVersion();
    QPointer<SelfUpdater> self(this);
    // Product, versions, fetch and settings are copied in, so the job reads no member from the
    // queue's thread.
    work_->async([self, product = *product_, version, build, fetch = hooks_.fetch, settings = hooks_.settings] {
        std::optional<SelfUpdate::Release> found;
        try {
            found = SelfUpdate::check(product, version, build, fetch, settings);
        } catch (const std::exception&) {
            // A failed daily check (feed, network) says nothing; the next one comes a day later.
        }
        // Posted to the application object because the updater may be destroyed before the call
        // runs; self is therefore tested there, on the GUI thread.
        QMetaObject::invokeMethod(qApp, [self, found] {
            if (!self) return;
            self->checking_ = false;
            // Finding nothing keeps a release that is already shown, unlike note, which replaces
            // it even with none.
            if (found) {
                self->available_ = found;
                Q_EMIT self->changed();
            }
        }, Qt::QueuedConnection);
    });
}

// Storing the time puts the next daily check off by a day. If it cannot be stored, the outcome is
// still published.
void SelfUpdater::note(std::optional<SelfUpdate::Release> release) {
    if (std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite)) {
        try {
            defaults->set(checkedKey, seconds1970(hooks_.now()));
        } catch (const DefaultsError&) {
        }
    }
    available_ = std::move(release);
    Q_EMIT changed();
}

void SelfUpdater::preview(std::optional<SelfUpdate::Release> release) {
    available_ = std::move(release);
    Q_EMIT changed();
}

QString SelfUpdater::notInstalledText() {
    return QStringLiteral("Эта копия Tavrin Kelvane запущена не из /opt или ~/.local/opt: обновить можно только "
                          "установленную.");
}

// Gives the installed copy only when the running program lies inside the folder its path resolves
// to, so a program started from elsewhere does not replace an installation it is not part of. The
// argument is written on success alone.
std::optional<std::string> SelfUpdater::installedCopy(SelfUpdate::Installed& installed) const {
    if (!product_) return std::nullopt;
    const std::optional<SelfUpdate::Installed> found = SelfUpdate::installed(*product_, hooks_.roots);
    if (!found) return std::nullopt;
    std::error_code error;
    const fs::path target = fs::canonical(found->path, error);
    if (error || !inside(hooks_.runningProgram(), target)) return std::nullopt;
    installed = *found;
    return found->path;
}

void SelfUpdater::install() {
    if (!available_ || step_ || !product_) return;
    SelfUpdate::Installed installed;
    if (!installedCopy(installed)) {
        error_ = notInstalledText().toStdString();
        Q_EMIT changed();
        return;
    }
    error_.reset();
    // Set before the job is queued, so a second click returns at the top of install. It also lets
    // the step reports below through.
    step_ = SelfUpdate::Step::downloading;
    Q_EMIT changed();
    // Read now for the log entry, before the swap can change what is installed.
    const std::string running = ownVersion().first;
    QPointer<SelfUpdater> self(this);
    work_->async([self, release = *available_, product = *product_, installed, running, settings = hooks_.settings,
                  http = hooks_.http, pid = hooks_.pid()] {
        std::optional<std::string> failure;
        try {
            const std::string staged = SelfUpdate::prepare(
                release, product, installed,
                [self](SelfUpdate::Step step) {
                    QMetaObject::invokeMethod(qApp, [self, step] {
                        // Steps are shown only while an install is marked as running; a report
                        // without one is dropped.
                        if (!self || !self->step_) return;
                        self->step_ = step;
                        Q_EMIT self->changed();
                    }, Qt::QueuedConnection);
                },
                settings, http);
            // The swap is given this process's id to wait for, which is why success ends in quit
            // below.
            SelfUpdate::swap(installed.path, staged, pid, true, product);
        } catch (const std::exception& error) {
            // The core's own failures, and those of the files it works on, end the install.
            failure = error.what();
        }
        QMetaObject::invokeMethod(qApp, [self, failure, running, release] {
            if (!self) return;
            if (failure) {
                // Clearing step_ lets the owner try again; available_ is kept for that.
                self->error_ = "Обновление не установлено: " + *failure;
                self->step_.reset();
                Q_EMIT self->changed();
                return;
            }
            // Logged before quitting, as the application may not live to do it later. step_ stays
            // set, so no other install starts in between.
            self->hooks_.log({self->hooks_.now(), "owner", "self_update", 0, "Tavrin Kelvane",
                              running + " → " + release.version});
            self->hooks_.quit();
        }, Qt::QueuedConnection);
    });
}

QString SelfUpdater::stepText(SelfUpdate::Step step) {
    switch (step) {
    case SelfUpdate::Step::downloading: return QStringLiteral("Скачиваю…");
    case SelfUpdate::Step::verifying: return QStringLiteral("Проверяю подпись…");
    case SelfUpdate::Step::ready: return QStringLiteral("Перезапускаю…");
    }
    return {};
}
