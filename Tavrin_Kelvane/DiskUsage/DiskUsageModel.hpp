#pragma once
// The state behind the disk-usage screen: the mounted volumes, the selected one, the
// report on screen and the last report of every volume, a full scan walking off the GUI
// thread with its progress line, folders counted on the owner's request, and what the
// screen offers to do (a big file to the trash, an advice entry's action).
//
// Everything here runs on the GUI thread. A scan or count runs on a worker and comes back
// as a queued call; a full scan's result counts only while its progress object is still
// the model's, a count's only while the report on screen is of the same volume.

#include "Platform/Clock.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QThreadPool;
class QTimer;
struct SoundSink;

class DiskUsageModel : public QObject {
    Q_OBJECT

public:
    enum class Tab { advice, folders, files };

    // A cached report is shown again while younger than this; scans and counts give up
    // after as long.
    static constexpr double reuseSeconds = 600.0;
    static constexpr double deadlineSeconds = 600.0;
    static constexpr int tickMilliseconds = 400;
    static constexpr std::size_t mostBigFiles = 60;
    static constexpr std::size_t mostAdvice = 30;
    // Walks run below the GUI thread (their threads inherit this niceness), so the screen
    // stays smooth while eight walker threads share the cores with it.
    static constexpr int walkNice = 10;

    using Scan = std::function<DiskUsage::Report(const std::optional<std::string>& path, const DiskUsage::Volume& volume,
                                                 const DiskUsage::Access& access, double deadline,
                                                 const std::shared_ptr<DiskUsage::Progress>& progress,
                                                 const std::string& home)>;

    // The model's hands; each defaults to the real thing, but for the ways to the other
    // windows: without them the cleanup, uninstall and move actions do nothing.
    struct Options {
        std::function<std::vector<DiskUsage::Volume>()> volumes;
        Scan scan;
        std::function<Date()> now;
        std::function<std::string()> home;
        std::function<bool()> fullDiskAccess;
        std::function<bool()> userFolders;
        // Moves a file to the trash; throws on failure.
        std::function<void(const std::string& path)> trash;
        // Shows an item in the file manager.
        std::function<void(const std::string& path)> reveal;
        // Opens an address with the desktop's handler.
        std::function<void(const std::string& address)> openAddress;
        // Opens the cleanup, and the moving of folders to another disk.
        std::function<void()> showCleanup;
        std::function<void()> showMove;
        // Opens the uninstaller with an application selected.
        std::function<void(const std::string& app)> showUninstall;
        std::shared_ptr<SoundSink> sound;
        // Runs work off the GUI thread; by default on the model's own threads at `walkNice`.
        std::function<void(std::function<void()>)> background;
    };

    DiskUsageModel();
    explicit DiskUsageModel(Options options, QObject* parent = nullptr);
    ~DiskUsageModel() override;

    // Lists the volumes again, settles the selected one (the given path when mounted, else
    // the current one when mounted, else the first; "/" without any) and opens it.
    void select(const std::optional<std::string>& volumePath);
    // Shows a volume: its cached report when younger than 600 s, else a full scan.
    void open(const std::string& volumePath);
    // Walks the selected volume afresh; the report on screen goes meanwhile.
    void scan();
    // Asks the running full scan to stop; its partial report is applied.
    void stop();
    // Counts a folder the full scan did not enter and grafts it into the report.
    void count(const std::string& folder);
    // Moves a big file to the trash and logs it; a failure beeps and changes nothing.
    void trash(const DiskUsage::BigFile& file);
    // Carries out an advice entry's action.
    void perform(const DiskUsage::Action& action);
    // Fills the model with a ready report; nothing is scanned.
    void preview(DiskUsage::Report report, std::vector<DiskUsage::Volume> volumes, Tab tab);

    void setTab(Tab tab);
    void setFolder(std::optional<std::string> folder);
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // Shows an item in the file manager (the views' magnifying-glass buttons).
    void reveal(const std::string& path) const { options_.reveal(path); }
    // Opens the moving of folders to another disk (the move hint's button).
    void showMove() const {
        if (options_.showMove) options_.showMove();
    }

    const std::vector<DiskUsage::Volume>& volumes() const { return volumes_; }
    const std::string& volumePath() const { return volumePath_; }
    const std::optional<DiskUsage::Report>& report() const { return report_; }
    bool scanning() const { return scanning_; }
    const std::string& progressText() const { return progressText_; }
    Tab tab() const { return tab_; }
    const std::optional<std::string>& folder() const { return folder_; }
    const std::set<std::string>& counting() const { return counting_; }
    const std::set<std::string>& trashed() const { return trashed_; }
    const std::map<std::string, DiskUsage::Report>& reports() const { return reports_; }
    const std::set<std::string>& allowed() const { return allowed_; }
    const std::shared_ptr<DiskUsage::Progress>& progress() const { return progress_; }
    const std::string& home() const { return home_; }

    // One step of the progress poll.
    void tick();

Q_SIGNALS:
    // Something the screen shows changed; `progressOnly` when only the progress line did.
    void changed(bool progressOnly);

private:
    DiskUsage::Access access() const;
    void finishScan(const std::shared_ptr<DiskUsage::Progress>& progress, const std::string& volumePath,
                    DiskUsage::Report report);
    void finishCount(const std::string& folder, const std::string& volumePath, DiskUsage::Report counted);
    // Hands `apply` back to the GUI thread while this model lives.
    std::function<void(std::function<void(DiskUsageModel&)>)> postBack();

    Options options_;
    std::string home_;
    std::vector<DiskUsage::Volume> volumes_;
    std::string volumePath_ = "/";
    std::optional<DiskUsage::Report> report_;
    bool scanning_ = false;
    std::string progressText_;
    Tab tab_ = Tab::advice;
    std::optional<std::string> folder_;
    std::set<std::string> counting_;
    std::set<std::string> trashed_;
    std::shared_ptr<DiskUsage::Progress> progress_;
    QTimer* timer_ = nullptr;
    std::map<std::string, DiskUsage::Report> reports_;
    std::set<std::string> allowed_;
    std::function<void()> onChange_;
    // The counts under way, stopped when the model goes.
    std::vector<std::weak_ptr<DiskUsage::Progress>> counts_;
    // The threads of the default background; they finish their work before the model goes.
    QThreadPool* pool_ = nullptr;
};

// "advice", "folders", "files"; none for any other text.
std::string_view rawValue(DiskUsageModel::Tab tab);
std::optional<DiskUsageModel::Tab> tabFrom(std::string_view raw);
