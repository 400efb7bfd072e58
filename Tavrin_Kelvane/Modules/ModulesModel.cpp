#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"

#include "Platform/Paths.hpp"
#include "Platform/ProcessSpawn.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Modules/CompanionBus.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view autoKey = "autoCheckUpdates";
constexpr std::string_view checkedKey = "modulesCheckedAt";
constexpr std::string_view noticeShownKey = "modulesNoticeShown";
constexpr int settleLooks = 60;

double seconds1970(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

// The feed did not answer 200 or is not a release: the site does not offer the program now.
struct NotOffered : std::runtime_error {
    NotOffered(const std::string& what, long status) : std::runtime_error(what), status(status) {}
    long status;
};

int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

std::string fetchFeed(const std::string& url, HttpRequest::Options options) {
    options.idleSeconds = 15;
    options.capSeconds = 15;
    HttpRequest::Response response = HttpRequest::get(url, options);
    if (response.status != 200)
        throw NotOffered("HTTP status " + std::to_string(response.status), response.status);
    return std::move(response.body);
}

[[noreturn]] void taken(const fs::path& path) {
    throw fs::filesystem_error("the name is taken", path, std::make_error_code(std::errc::file_exists));
}

// Puts a staged release folder into `root` as "<file>-<version>" with the link "<file>"
// beside it; a name that is already there (a link, a file or a folder) is never replaced.
void place(const std::string& staged, const fs::path& root, const SelfUpdate::Product& product,
           const std::string& version) {
    fs::create_directories(root);
    const fs::path link = root / product.fileName;
    const std::string folderName = product.fileName + "-" + version;
    const fs::path folder = root / folderName;
    std::error_code error;
    if (fs::exists(fs::symlink_status(link, error))) taken(link);
    if (fs::exists(fs::symlink_status(folder, error))) taken(folder);
    const fs::path hidden = root / ("." + folderName + ".partial-" + std::to_string(::getpid()));
    fs::remove_all(hidden, error);
    try {
        fs::copy(staged, hidden, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        if (::syscall(SYS_renameat2, AT_FDCWD, hidden.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0)
            throw fs::filesystem_error("cannot move the release into place", hidden, folder,
                                       std::error_code(errno, std::generic_category()));
    } catch (...) {
        fs::remove_all(hidden, error);
        throw;
    }
    if (::symlink(folderName.c_str(), link.c_str()) != 0) {
        const int reason = errno;
        fs::remove_all(folder, error);
        throw fs::filesystem_error("cannot link the release", link, std::error_code(reason, std::generic_category()));
    }
}

}  // namespace

ModulesModel::ModulesModel() : ModulesModel(Hooks{}) {}

ModulesModel::ModulesModel(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), catalogue_(ModuleApp::catalogue(hooks_.settings)),
      work_(std::make_unique<SerialQueue>("modules")) {
    if (!hooks_.now) hooks_.now = [] { return Clock::now(); };
    if (hooks_.installRoot.empty()) hooks_.installRoot = (Paths::home() / ".local/opt").string();
    if (!hooks_.connectionsChanged) hooks_.connectionsChanged = [] { CompanionBus::modulesChanged(); };
    if (!hooks_.showNotice) hooks_.showNotice = [] { SettingsWindow::show(SettingsPane::companions); };
    if (!hooks_.terminate) {
        hooks_.terminate = [](std::int32_t pid) {
            const int pidfd = openPidfd(pid);
            if (pidfd < 0) return;
            ProcessSpawn::signalPidfd(pidfd, SIGTERM);
            ::close(pidfd);
        };
    }
}

// The queue ends first: work under way finishes before the hooks go.
ModulesModel::~ModulesModel() { work_.reset(); }

ModulesModel& ModulesModel::shared() {
    // Never destroyed: modules opened late in the run may still report after main ends.
    static ModulesModel* const model = new ModulesModel();
    return *model;
}

ModulesModel::State ModulesModel::state(const ModuleApp& app) const {
    const auto found = states_.find(app.id);
    return found == states_.end() ? State{} : found->second;
}

void ModulesModel::setState(const std::string& id, State state) {
    states_[id] = std::move(state);
    Q_EMIT changed();
}

void ModulesModel::setNotice(bool notice) {
    notice_ = notice;
    Q_EMIT changed();
}

void ModulesModel::preview(std::map<std::string, State> states, bool notice) {
    previewing = true;
    states_ = std::move(states);
    notice_ = notice;
    Q_EMIT changed();
}

void ModulesModel::change(const std::string& id, const std::function<void(State&)>& edit) {
    State& s = states_[id];
    edit(s);
    Q_EMIT changed();
}

std::vector<ModuleApp> ModulesModel::appsWhere(const std::function<bool(const State&)>& wanted) const {
    std::vector<ModuleApp> apps;
    for (const ModuleApp& app : catalogue_)
        if (wanted(state(app))) apps.push_back(app);
    return apps;
}

std::vector<ModuleApp> ModulesModel::connectedApps() const {
    return appsWhere([](const State& s) { return s.connected && s.installed; });
}

std::vector<ModuleApp> ModulesModel::updatable() const {
    return appsWhere([](const State& s) { return s.available && s.installed; });
}

std::optional<SelfUpdate::Installed> ModulesModel::installedCopy(const ModuleApp& app) const {
    return SelfUpdate::installed(app.product, hooks_.roots);
}

std::vector<std::int32_t> ModulesModel::runningFrom(const fs::path& folder, const fs::path& proc) {
    std::vector<std::int32_t> pids;
    std::error_code error;
    const std::string inside = fs::canonical(folder, error).string() + "/";
    if (error) return pids;
    const uid_t me = ::getuid();
    for (const fs::directory_entry& entry : fs::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != me) continue;
        std::error_code unreadable;
        const std::string exe = fs::read_symlink(entry.path() / "exe", unreadable).string();
        if (unreadable || !exe.starts_with(inside)) continue;
        const long pid = std::strtol(name.c_str(), nullptr, 10);
        if (pid > 0 && pid <= INT_MAX) pids.push_back(static_cast<std::int32_t>(pid));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

void ModulesModel::refresh() {
    if (previewing) return;
    std::map<std::string, State> next = states_;
    bool notice = false;
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    // The features that moved are judged on every setting the owner has.
    const std::vector<std::pair<std::string, DefaultsValue>> former =
        defaults ? defaults->all() : std::vector<std::pair<std::string, DefaultsValue>>{};
    for (const ModuleApp& app : catalogue_) {
        State& s = next[app.id];
        const std::optional<SelfUpdate::Installed> copy = installedCopy(app);
        s.installed = copy ? std::optional<std::string>(copy->version) : std::nullopt;
        s.running = copy && !runningFrom(copy->path, hooks_.proc).empty();
        s.connected = StoredOptions::flag(app.connectedKey(), false);
        if (!s.installed) s.available.reset();
        if (ModuleApp::wasOn(app, former) && !s.installed) notice = true;
    }
    states_ = std::move(next);
    notice_ = notice;
    Q_EMIT changed();
}

void ModulesModel::noteConnections() {
    refresh();
    for (const ModuleApp& app : connectedApps())
        if (!state(app).running) open(app, true);
    // The pane opens for the notice once: the mark is stored before it opens.
    if (notice_ && !StoredOptions::flag(noticeShownKey, false)) {
        StoredOptions::setFlag(noticeShownKey, true);
        hooks_.showNotice();
    }
}

void ModulesModel::setConnected(const ModuleApp& app, bool connected) {
    StoredOptions::setFlag(app.connectedKey(), connected);
    if (hooks_.connectionsChanged) hooks_.connectionsChanged();
    refresh();
    if (connected && !state(app).running) open(app, false);
}

void ModulesModel::reapWhenDone(int pidfd) {
    auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, pidfd] {
        siginfo_t info{};
        ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG);
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(pidfd);
        refresh();
    });
}

void ModulesModel::open(const ModuleApp& app, bool quiet) {
    const std::optional<SelfUpdate::Installed> copy = installedCopy(app);
    if (!copy) return;
    std::error_code error;
    const fs::path folder = fs::canonical(copy->path, error);
    if (error) return;
    ProcessSpawn::Request request;
    request.executable = (folder / "bin" / app.product.fileName).string();
    if (quiet) request.arguments = {"--from-vantor"};
    // In the home folder, else at the root (a start that cannot enter its folder fails).
    const fs::path home = Paths::home();
    request.workingFolder = fs::is_directory(home, error) ? home.string() : "/";
    request.detach = ProcessSpawn::Detach::session;
    // A start that fails is not reported: the next refresh shows the module not running.
    if (const pid_t pid = ProcessSpawn::start(request); pid > 0) {
        const int pidfd = openPidfd(pid);
        if (pidfd >= 0) reapWhenDone(pidfd);
    }
    QMetaObject::invokeMethod(this, &ModulesModel::refresh, Qt::QueuedConnection);
}

std::optional<std::string> ModulesModel::installedPath(const ModuleApp& app) const {
    const std::optional<SelfUpdate::Installed> copy = installedCopy(app);
    return copy ? std::optional<std::string>(copy->path) : std::nullopt;
}

void ModulesModel::install(const ModuleApp& app) {
    if (state(app).step) return;
    if (hooks_.settings.updateHost.empty()) {
        // A build without an update site has nowhere to take the module from.
        change(app.id, [](State& s) {
            s.error = "Не установлено: в этой сборке не задан сайт, откуда её взять.";
            s.errorDetail = "no update host in this build (TAVRIN_UPDATE_HOST)";
        });
        return;
    }
    change(app.id, [](State& s) {
        s.error.reset();
        s.errorDetail.reset();
        s.step = SelfUpdate::Step::downloading;
    });
    QPointer<ModulesModel> self(this);
    work_->async([self, app, settings = hooks_.settings, http = hooks_.http, root = hooks_.installRoot] {
        std::optional<std::pair<std::string, std::string>> failure;
        try {
            const std::optional<SelfUpdate::Release> release =
                SelfUpdate::parse(fetchFeed(app.product.feed, http), settings.updateHost);
            if (!release) throw NotOffered("the feed is not a release", 200);
            const std::string staged = SelfUpdate::prepare(
                *release, app.product, SelfUpdate::Installed{"", "0", "0"},
                [self, id = app.id](SelfUpdate::Step step) {
                    QMetaObject::invokeMethod(qApp, [self, id, step] {
                        if (self && self->states_[id].step) self->change(id, [step](State& s) { s.step = step; });
                    }, Qt::QueuedConnection);
                },
                settings, http);
            place(staged, root, app.product, release->version);
        } catch (const std::exception& error) {
            failure = errorText(error, true, settings.updateHost);
        }
        QMetaObject::invokeMethod(qApp, [self, app, failure] {
            if (!self) return;
            self->change(app.id, [&](State& s) {
                s.step.reset();
                if (failure) std::tie(s.error, s.errorDetail) = *failure;
            });
            if (!failure) self->setConnected(app, true);
        }, Qt::QueuedConnection);
    });
}

void ModulesModel::update(const ModuleApp& app) {
    const State current = state(app);
    if (!current.available || current.step) return;
    const std::optional<SelfUpdate::Installed> copy = installedCopy(app);
    if (!copy) return;
    change(app.id, [](State& s) {
        s.error.reset();
        s.errorDetail.reset();
        s.step = SelfUpdate::Step::downloading;
    });
    QPointer<ModulesModel> self(this);
    work_->async([self, app, installed = *copy, release = *current.available, connected = current.connected,
                  settings = hooks_.settings, http = hooks_.http, proc = hooks_.proc] {
        std::optional<std::pair<std::string, std::string>> failure;
        std::optional<std::int32_t> running;
        try {
            const std::string staged = SelfUpdate::prepare(
                release, app.product, installed,
                [self, id = app.id](SelfUpdate::Step step) {
                    QMetaObject::invokeMethod(qApp, [self, id, step] {
                        if (self && self->states_[id].step) self->change(id, [step](State& s) { s.step = step; });
                    }, Qt::QueuedConnection);
                },
                settings, http);
            const std::vector<std::int32_t> pids = runningFrom(installed.path, proc);
            if (!pids.empty()) running = pids.front();
            SelfUpdate::swap(installed.path, staged, running.value_or(INT32_MAX), false, app.product);
        } catch (const std::exception& error) {
            failure = errorText(error, false, settings.updateHost);
        }
        QMetaObject::invokeMethod(qApp, [self, app, failure, running, connected, version = release.version] {
            if (!self) return;
            if (failure) {
                self->change(app.id, [&](State& s) {
                    s.step.reset();
                    std::tie(s.error, s.errorDetail) = *failure;
                });
                return;
            }
            if (running) self->hooks_.terminate(*running);
            self->change(app.id, [](State& s) {
                s.step.reset();
                s.available.reset();
            });
            // Up to 60 looks for the new version, then whatever copy is there.
            auto looks = std::make_shared<int>(0);
            auto settle = std::make_shared<std::function<void()>>();
            *settle = [self, app, running, connected, version, looks, settle] {
                if (!self) return;
                const std::optional<SelfUpdate::Installed> now = self->installedCopy(app);
                if ((!now || now->version != version) && ++*looks < settleLooks) {
                    QTimer::singleShot(static_cast<int>(self->hooks_.settleStep * 1000), self, [settle] { (*settle)(); });
                    return;
                }
                self->refresh();
                if (running) self->open(app, connected);
                *settle = nullptr;  // ends the cycle of the function holding itself
            };
            (*settle)();
        }, Qt::QueuedConnection);
    });
}

void ModulesModel::autoCheckIfDue() {
    if (!StoredOptions::flag(autoKey, true)) return;
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    const std::optional<double> checked = defaults ? defaults->real(checkedKey) : std::nullopt;
    if (checked && seconds1970(hooks_.now()) - *checked <= checkEvery) return;
    checkUpdates();
}

void ModulesModel::checkUpdates() {
    if (previewing) return;
    if (std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite)) {
        try {
            defaults->set(checkedKey, seconds1970(hooks_.now()));
        } catch (const DefaultsError&) {
            return;  // not stored: not checked, or a failing document would check at every sample
        }
    }
    refresh();
    if (hooks_.settings.updateHost.empty()) return;
    QPointer<ModulesModel> self(this);
    for (const ModuleApp& app : catalogue_) {
        const std::optional<SelfUpdate::Installed> copy = installedCopy(app);
        if (!copy) continue;
        work_->async([self, app, copy = *copy, settings = hooks_.settings, http = hooks_.http] {
            std::optional<SelfUpdate::Release> found;
            try {
                found = SelfUpdate::check(
                    app.product, copy.version, copy.build, [&](const std::string& url) { return fetchFeed(url, http); },
                    settings);
            } catch (const std::exception&) {
                // A failed check leaves nothing offered until the next one.
            }
            QMetaObject::invokeMethod(qApp, [self, id = app.id, found] {
                if (self) self->change(id, [&](State& s) { s.available = s.installed ? found : std::nullopt; });
            }, Qt::QueuedConnection);
        });
    }
}

std::pair<std::string, std::string> ModulesModel::errorText(const std::exception& error, bool install,
                                                            const std::string& host) {
    // libcurl's codes of a machine that does not reach the site: proxy or host not
    // resolved, no connection, a time-out, the connection lost while sending or receiving.
    static constexpr int offline[] = {5, 6, 7, 28, 55, 56};
    std::string reason = error.what();
    std::string domain = "error";
    long code = 0;
    const std::string notOffered =
        host + " сейчас не отдаёт программу. Попробуйте позже или скачайте её со страницы программы.";
    if (const auto* http = dynamic_cast<const HttpRequest::HttpError*>(&error)) {
        domain = "libcurl";
        code = http->curlCode;
        reason = std::find(std::begin(offline), std::end(offline), http->curlCode) != std::end(offline)
                     ? "нет связи с " + host + ". Проверьте интернет и попробуйте ещё раз."
                     : notOffered;
    } else if (const auto* status = dynamic_cast<const NotOffered*>(&error)) {
        domain = "HTTP";
        code = status->status;
        reason = notOffered;
    } else if (dynamic_cast<const SelfUpdate::Failure*>(&error)) {
        domain = "SelfUpdate";
        reason = "загрузка не прошла проверку, ничего не изменено. Скачайте программу со страницы программы.";
    } else if (const auto* files = dynamic_cast<const fs::filesystem_error*>(&error)) {
        domain = "errno";
        code = files->code().value();
    }
    return {(install ? "Не установлено: " : "Обновление не установлено: ") + reason,
            std::string(error.what()) + " (" + domain + " " + std::to_string(code) + ")"};
}
