/*
 * Runs the disk-usage screen's state on the GUI thread and sends the slow walks to workers.
 * Choosing a volume leads from `select` through `open` to either a cached report or `scan`, and
 * the worker's result returns through `postBack` to `finishScan`. A folder count takes the same
 * road to `finishCount`, which merges it into the report on screen. The worker jobs capture copies
 * and shared progress objects, not the model itself. Changes to what is shown end in the `changed`
 * signal, so a view can redraw from the accessors.
 */
#include "Tavrin_Kelvane/DiskUsage/DiskUsageModel.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageTexts.hpp"

#include "Platform/Trash.hpp"
#include "Tavrin_Kelvane/Windows/RevealItem.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Sound/SoundSink.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace DiskUsageModelFile {

// Fills the hooks the caller left empty and keeps those that were set, so a caller can replace one
// and keep the rest. `background` is left to the constructor, because its default needs a pool
// owned by the model.
DiskUsageModel::Options withDefaults(DiskUsageModel::Options o) {
    if (!o.volumes) o.volumes = [] { return DiskUsage::volumes(); };
    if (!o.scan) {
        o.scan = [](const std::optional<std::string>& path, const DiskUsage::Volume& volume,
                    const DiskUsage::Access& access, double deadline,
                    const std::shared_ptr<DiskUsage::Progress>& progress, const std::string& home) {
            return DiskUsage::scan(path, volume, access, deadline, progress, home);
        };
    }
    if (!o.now) o.now = [] { return Clock::now(); };
    if (!o.home) o.home = [] { return DiskUsage::home(); };
    if (!o.fullDiskAccess) o.fullDiskAccess = [] { return DiskUsage::hasFullDiskAccess(); };
    if (!o.userFolders) o.userFolders = [] { return VantorStore::scanUserFolders(); };
    if (!o.trash) o.trash = [](const std::string& path) { Trash::moveToTrash(path); };
    if (!o.reveal) o.reveal = [](const std::string& path) { revealItem(path); };
    if (!o.openAddress) {
        o.openAddress = [](const std::string& address) {
            QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
        };
    }
    if (!o.sound) o.sound = systemSoundSink();
    return o;
}

// A settings address is one with a scheme and something after it.
bool validAddress(const std::string& text) {
    // Strict mode makes Qt reject malformed text instead of repairing it. A bare word such as
    // "settings" parses as a relative address without a scheme and is refused.
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.isRelative();
}

}  // namespace DiskUsageModelFile

std::string_view rawValue(DiskUsageModel::Tab tab) {
    switch (tab) {
    case DiskUsageModel::Tab::advice: return "advice";
    case DiskUsageModel::Tab::folders: return "folders";
    case DiskUsageModel::Tab::files: return "files";
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer.
    return "advice";
}

// Inverts `rawValue` by trying each tab, so the texts are spelled in one place. The match is
// exact: "Files" gives none. A new tab must be added to this list as well as to the switch.
std::optional<DiskUsageModel::Tab> tabFrom(std::string_view raw) {
    for (const auto tab : {DiskUsageModel::Tab::advice, DiskUsageModel::Tab::folders, DiskUsageModel::Tab::files}) {
        if (rawValue(tab) == raw) return tab;
    }
    return std::nullopt;
}

DiskUsageModel::DiskUsageModel() : DiskUsageModel(Options{}) {}

// `home_` is read through `options_`, so `options_` must stay declared before it in the class.
// `progress_` starts with a fresh object, which lets `stop` and the destructor use it before the
// first scan.
DiskUsageModel::DiskUsageModel(Options options, QObject* parent)
    : QObject(parent),
      options_(DiskUsageModelFile::withDefaults(std::move(options))),
      home_(options_.home()),
      progress_(std::make_shared<DiskUsage::Progress>()) {
    if (!options_.background) {
        pool_ = new QThreadPool(this);
        options_.background = [pool = pool_](std::function<void()> work) {
            // On Linux, niceness set through a thread id applies to that thread alone, so the GUI
            // thread keeps its own. It is set at the start of each job because the pool decides
            // which thread runs it.
            pool->start([work = std::move(work)] {
                // The walker's threads inherit this thread's niceness.
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), walkNice);
                work();
            });
        };
    }
}

DiskUsageModel::~DiskUsageModel() {
    // Walks nobody waits for any more stop at their next look; the pool then waits for them.
    progress_->cancel();
    for (const auto& count : counts_) {
        // The list holds weak pointers: a count that has already ended and let go of its progress
        // object yields null here and is skipped.
        if (auto running = count.lock()) running->cancel();
    }
    // Must come after the cancels, or closing could wait for whole walks to run out. A
    // `background` supplied by the caller has no pool here and is not waited for.
    if (pool_) pool_->waitForDone();
}

std::function<void(std::function<void(DiskUsageModel&)>)> DiskUsageModel::postBack() {
    QPointer<DiskUsageModel> self(this);
    return [self](std::function<void(DiskUsageModel&)> apply) {
        // The call is queued on the application object, since the model may be gone by the time a
        // worker posts. The pointer is tested inside the queued call, on the GUI thread where the
        // model lives, so the model can't vanish between the test and `apply`.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, apply = std::move(apply)] {
                if (self) apply(*self);
            },
            Qt::QueuedConnection);
    };
}

void DiskUsageModel::select(const std::optional<std::string>& volumePath) {
    volumes_ = options_.volumes();
    const std::string wanted = volumePath.value_or(volumePath_);
    std::string choice = "/";
    if (std::any_of(volumes_.begin(), volumes_.end(), [&](const DiskUsage::Volume& v) { return v.path == wanted; })) {
        choice = wanted;
    } else if (!volumes_.empty()) {
        choice = volumes_.front().path;
    }
    volumePath_ = choice;
    Q_EMIT changed(false);
    open(choice);
}

void DiskUsageModel::open(const std::string& volumePath) {
    volumePath_ = volumePath;
    // The chosen folder belongs to the tree shown before, so it is dropped even when the new
    // report comes from the cache.
    folder_.reset();
    if (auto cached = reports_.find(volumePath); cached != reports_.end()) {
        // A report 599 seconds old is shown again; at exactly 600 the volume is walked anew.
        if (Clock::secondsBetween(cached->second.date, options_.now()) < reuseSeconds) {
            report_ = cached->second;
            Q_EMIT changed(false);
            return;
        }
    }
    Q_EMIT changed(false);
    scan();
}

DiskUsage::Access DiskUsageModel::access() const {
    DiskUsage::Access a;
    a.allowed = allowed_;
    a.fullDiskAccess = options_.fullDiskAccess();
    a.userFolders = options_.userFolders();
    return a;
}

void DiskUsageModel::scan() {
    const auto volume = std::find_if(volumes_.begin(), volumes_.end(),
                                     [&](const DiskUsage::Volume& v) { return v.path == volumePath_; });
    if (volume == volumes_.end()) return;
    // Cancelling alone would not keep the old walk's partial result off the screen. Replacing
    // `progress_` does, because `finishScan` compares the pointers.
    progress_->cancel();
    auto progress = std::make_shared<DiskUsage::Progress>();
    progress_ = progress;
    scanning_ = true;
    report_.reset();
    folder_.reset();
    trashed_.clear();
    // Access is gathered here, on the GUI thread, and the worker gets its own copy, so a later
    // `count` can extend `allowed_` while the walk runs.
    const DiskUsage::Access a = access();
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(tickMilliseconds);
        connect(timer_, &QTimer::timeout, this, &DiskUsageModel::tick);
    }
    timer_->start();
    Q_EMIT changed(false);

    auto post = postBack();
    // The volume is copied out of `volumes_` because `select` may refill that list during the
    // walk, which would leave the iterator dangling.
    options_.background([scan = options_.scan, post, v = *volume, a, progress, home = home_] {
        DiskUsage::Report report = scan(std::nullopt, v, a, deadlineSeconds, progress, home);
        post([progress, path = v.path, report = std::move(report)](DiskUsageModel& model) mutable {
            model.finishScan(progress, path, std::move(report));
        });
    });
}

void DiskUsageModel::finishScan(const std::shared_ptr<DiskUsage::Progress>& progress, const std::string& volumePath,
                                DiskUsage::Report report) {
    // A later scan took over: this one's result goes nowhere.
    if (progress != progress_) return;
    scanning_ = false;
    if (timer_) timer_->stop();
    // The report is cached even if the user has moved to another volume meanwhile. If A finishes
    // while B is shown from the cache, A's report is stored and B stays on screen. The copy has to
    // come before the move in the next line.
    reports_[volumePath] = report;
    if (volumePath_ == volumePath) report_ = std::move(report);
    Q_EMIT changed(false);
    if (onChange_) onChange_();
}

// Keeps `progress_` in place, unlike `scan`, so `finishScan` still accepts the result. `scanning_`
// stays true until that result arrives.
void DiskUsageModel::stop() { progress_->cancel(); }

void DiskUsageModel::tick() {
    progressText_ = "Считаю… " + formatByteSize(progress_->bytes()) + ", файлов: " + std::to_string(progress_->files());
    Q_EMIT changed(true);
}

void DiskUsageModel::count(const std::string& folder) {
    if (!report_) return;
    // Must precede `access()`, which copies `allowed_` for the worker. The folder stays allowed
    // for later full scans too.
    allowed_.insert(folder);
    counting_.insert(folder);
    const DiskUsage::Access a = access();
    const DiskUsage::Volume volume = report_->volume;
    Q_EMIT changed(false);

    auto post = postBack();
    // Each count has its own progress object and leaves `progress_` alone, so counts can run
    // beside one another without a running scan being cancelled.
    auto progress = std::make_shared<DiskUsage::Progress>();
    std::erase_if(counts_, [](const std::weak_ptr<DiskUsage::Progress>& p) { return p.expired(); });
    counts_.push_back(progress);
    options_.background([scan = options_.scan, post, volume, a, folder, home = home_, progress] {
        DiskUsage::Report counted = scan(folder, volume, a, deadlineSeconds, progress, home);
        post([folder, path = volume.path, counted = std::move(counted)](DiskUsageModel& model) mutable {
            model.finishCount(folder, path, std::move(counted));
        });
    });
}

void DiskUsageModel::finishCount(const std::string& folder, const std::string& volumePath, DiskUsage::Report counted) {
    // Comes before the early returns, so the folder stops being shown as counting even when its
    // result is dropped.
    counting_.erase(folder);
    if (!report_ || report_->volume.path != volumePath) {
        Q_EMIT changed(false);
        return;
    }
    // The merge works on a copy, so a failed graft leaves the report on screen as it was.
    DiskUsage::Report copy = *report_;
    if (!DiskUsage::graft(counted.root, copy.root)) {
        Q_EMIT changed(false);
        return;
    }
    std::erase_if(copy.skipped, [&](const DiskUsage::Node& n) { return n.path == folder; });
    copy.bigFiles.insert(copy.bigFiles.end(), counted.bigFiles.begin(), counted.bigFiles.end());
    // Sorted before the cut, so the largest files survive it: 60 kept files plus 10 counted ones
    // make 70, and the 10 smallest go. Equal sizes keep the earlier report's files first.
    std::stable_sort(copy.bigFiles.begin(), copy.bigFiles.end(),
                     [](const DiskUsage::BigFile& a, const DiskUsage::BigFile& b) { return a.bytes > b.bytes; });
    if (copy.bigFiles.size() > mostBigFiles) copy.bigFiles.resize(mostBigFiles);
    // Advice is worked out again from the merged report, so this has to follow the graft and the
    // new file list.
    copy.advice = DiskUsage::advise(copy, home_, mostAdvice);
    // The screen's copy is taken before trashed files are filtered out; the cached copy is stored
    // after. This keeps the same split that `trash` makes between the two.
    report_ = copy;
    std::erase_if(copy.bigFiles, [&](const DiskUsage::BigFile& f) { return trashed_.contains(f.path); });
    reports_[volumePath] = std::move(copy);
    Q_EMIT changed(false);
}

void DiskUsageModel::trash(const DiskUsage::BigFile& file) {
    // The move comes first, so a throw leaves `trashed_`, the cached reports and the log
    // untouched.
    try {
        options_.trash(file.path);
    } catch (const std::exception&) {
        // A file that is gone or may not be moved: the beep is the whole answer.
        options_.sound->play("beep");
        return;
    }
    trashed_.insert(file.path);
    // The file leaves the kept reports too: the next walk forgets `trashed`, and a report
    // shown again from the cache must not offer a file that is no longer there. The report
    // on screen keeps it, hidden by `trashed`.
    for (auto& [path, kept] : reports_) {
        std::erase_if(kept.bigFiles, [&](const DiskUsage::BigFile& f) { return f.path == file.path; });
    }
    VantorStore::log(VantorStore::Action{options_.now(), "owner", "trash_file", 0, DiskPlaces::lastComponent(file.path),
                                         formatByteSize(file.bytes) + " · " + file.path});
    Q_EMIT changed(false);
}

void DiskUsageModel::perform(const DiskUsage::Action& action) {
    switch (action.what) {
    case DiskUsage::Action::Case::uninstall:
        if (options_.showUninstall) options_.showUninstall(action.payload);
        break;
    case DiskUsage::Action::Case::reveal: options_.reveal(action.payload); break;
    case DiskUsage::Action::Case::settings:
        // `actionLabel` applies the same `opensHere` test, so an address that gets no button there
        // is not opened here either.
        if (DiskUsageModelFile::validAddress(action.payload) && DiskUsageTexts::opensHere(action.payload))
            options_.openAddress(action.payload);
        break;
    case DiskUsage::Action::Case::cleanup:
        if (options_.showCleanup) options_.showCleanup();
        break;
    case DiskUsage::Action::Case::none: break;
    }
}

void DiskUsageModel::preview(DiskUsage::Report report, std::vector<DiskUsage::Volume> volumes, Tab tab) {
    volumes_ = std::move(volumes);
    // The path has to be read before the report is moved from in the next line.
    volumePath_ = report.volume.path;
    report_ = std::move(report);
    tab_ = tab;
    Q_EMIT changed(false);
}

void DiskUsageModel::setTab(Tab tab) {
    // Setting the current tab again emits nothing, which spares the views a redraw and ends any
    // loop in which a view writes back what it was just told.
    if (tab == tab_) return;
    tab_ = tab;
    Q_EMIT changed(false);
}

void DiskUsageModel::setFolder(std::optional<std::string> folder) {
    if (folder == folder_) return;
    folder_ = std::move(folder);
    Q_EMIT changed(false);
}
