// The cleanup window without and with an assistant's proposal, the uninstaller in four
// states, the disk-usage screen on two tabs and the low-disk panel. The cleanup and
// uninstaller pictures show this machine's live cleanup items and installed apps; the
// others a sample report. Nothing is cleaned, trashed or removed: the models only preview.

#include "Tavrin_Kelvane/Render/DiskSources.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupModel.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageModel.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskModel.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskView.hpp"
#include "Tavrin_Kelvane/Render/AtWidth.hpp"
#include "Tavrin_Kelvane/Render/DemoRecords.hpp"
#include "Tavrin_Kelvane/Render/DiskPicks.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/UninstallDemo.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"

#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Render::DiskPagesFile {
namespace {

// Key of the delete-at-once setting, staged for the pictures and put back after the last
// uninstaller one.
constexpr const char* deleteNowKey = "uninstallDeleteNow";
// The uninstaller window's width.
constexpr int uninstallWidth = 560;

// Kept in 64 bits: the multiples of 9 and 21 below would overflow a 32-bit integer.
constexpr std::int64_t gibibyte = std::int64_t{1} << 30;
constexpr std::int64_t lowDiskFree = 9 * gibibyte;
// Negative because space was lost: with 9 GiB free now, the disk had 30 GiB free a week earlier.
constexpr std::int64_t lowDiskChange = -21 * gibibyte;
constexpr std::int64_t week = 7 * 24 * 3600;

void nothing() {}

// The cleanup window's items and model, for both cleanup pictures.
struct CleanupStage {
    std::vector<Cleanup::Item> items;
    std::unique_ptr<CleanupModel> model;
};

// The uninstaller's apps, the one shown with its leftovers, and the model.
struct UninstallStage {
    // Set before the search, so that finding no app is remembered too; an empty model alone could
    // not tell that from not having looked.
    bool looked = false;
    std::vector<Uninstall::App> apps;
    std::optional<AppLeftovers> shown;
    std::unique_ptr<UninstallModel> model;
};

// The sample report and the model of both disk-usage pictures.
struct DiskStage {
    DiskUsage::Report report;
    std::unique_ptr<DiskUsageModel> model;
};

// --- Cleanup ---

CleanupStage& cleanupStage(RenderRun& run, const DiskSources& sources) {
    // Both cleanup pictures share this stage. The items are measured when the model is first
    // built, and the second picture reuses them until the stage is dropped.
    CleanupStage& stage = run.keep<CleanupStage>("cleanup");
    if (!stage.model) {
        stage.items = sources.cleanupItems();
        CleanupModel::Backend backend;
        // A picture measures nothing more, cleans nothing and answers no proposal.
        backend.preview = [items = stage.items](bool) { return items; };
        backend.run = [](const std::vector<std::string>&, const std::string&) { return Cleanup::Result{}; };
        backend.userFolders = [] { return false; };
        backend.allowUserFolders = nothing;
        backend.resolve = [](const CleanupSuggestion&) {};
        // Discards the work it is handed, so nothing runs behind the picture and changes the model
        // while it is drawn.
        backend.background = [](const std::function<void()>&) {};
        stage.model = std::make_unique<CleanupModel>(std::move(backend));
    }
    return stage;
}

Outcome drawCleanup(RenderRun& run, CleanupModel& model, const std::vector<Cleanup::Item>& items,
                    std::optional<CleanupSuggestion> suggestion, const std::string& file) {
    model.preview(items, std::move(suggestion));
    CleanupView view(model, nothing, nothing);
    run.renderPNG(view, file);
    return Outcome::drawn;
}

// --- Uninstaller ---

UninstallStage& uninstallStage(RenderRun& run, const DiskSources& sources) {
    UninstallStage& stage = run.keep<UninstallStage>("uninstall");
    // Tests the flag and not the model: with no app to show the model stays empty, and the slow
    // listing and search would otherwise repeat for each of the four pictures.
    if (stage.looked) return stage;
    stage.looked = true;
    stage.apps = sources.installedApps();
    // The candidates are the apps not running, but each is searched against the full list, running
    // apps included.
    stage.shown = uninstallDemoApp(notRunning(stage.apps), [&](const Uninstall::App& app) {
        return sources.leftovers(app, stage.apps);
    });
    // Leaves before the setting is staged, so the skipped pictures have nothing to restore.
    if (!stage.shown) return stage;
    // The model reads the choice as it is made: the pictures start with delete-at-once off.
    run.stage(deleteNowKey, false);
    UninstallModel::Options options;
    options.home = sources.uninstallHome;
    options.background = [](const std::function<void()>&) {};  // nothing is listed, searched or removed
    stage.model = std::make_unique<UninstallModel>(std::move(options));
    stage.model->previewFailures({}, std::nullopt);
    return stage;
}

Outcome drawUninstall(RenderRun& run, UninstallModel& model, const std::string& file) {
    UninstallWidgets::Hooks hooks;
    // Both confirmations answer no, so neither a forced quit nor a deletion is agreed to while
    // drawing.
    hooks.confirmForceQuit = [](const std::string&) { return false; };
    hooks.confirmDelete = [](const std::string&, AppLanguage) { return false; };
    hooks.reveal = [](const std::string&) {};
    UninstallView view(model, nothing, std::move(hooks));
    run.renderPNG(view, file, atWidth(view, uninstallWidth));
    return Outcome::drawn;
}

// Draws one of four pictures from the shared stage. Their order matters: uninstall-now.png leaves
// delete-at-once on for what follows, and uninstall-failed.png has to come last, as it ends the
// stage and restores the setting.
Outcome uninstallPage(RenderRun& run, std::string_view file, const DiskSources& sources) {
    UninstallStage& stage = uninstallStage(run, sources);
    const bool last = file == "uninstall-failed.png";
    // Without an app all four are skipped, yet the last still drops the stage, so a later request
    // searches again.
    if (!stage.shown) {
        if (last) run.drop("uninstall");
        return Outcome::skipped;
    }
    UninstallModel& model = *stage.model;
    const auto& [app, leftovers] = *stage.shown;
    if (file == "uninstall.png") {
        model.preview(stage.apps, app, leftovers, std::nullopt);
    } else if (file == "uninstall-ai.png") {
        model.preview(stage.apps, app, leftovers, UninstallSuggestion::make(uninstallDemoReason(model.language()), app));
    } else if (file == "uninstall-now.png") {
        // The setting and the model are both changed, as the model has already read the setting
        // when it was built.
        run.stage(deleteNowKey, true);
        model.setDeleteNow(true);
        model.preview(stage.apps, app, leftovers, std::nullopt);
    } else {
        model.preview(stage.apps, std::nullopt, {}, std::nullopt);
        model.previewFailures(uninstallDemoFailures(sources.uninstallHome), uninstallDemoMessage(model.language()));
    }
    const Outcome outcome = drawUninstall(run, model, std::string(file));
    // Comes after the drawing, since the drop ends the model the view was drawn from.
    if (last) {
        run.drop("uninstall");
        run.restore(deleteNowKey);
    }
    return outcome;
}

// --- Disk usage and low disk ---

DiskStage& diskStage(RenderRun& run, const DiskSources& sources) {
    DiskStage& stage = run.keep<DiskStage>("disk");
    if (!stage.model) {
        // The sample is built for the run's reference time; its volume is also the single one the
        // model lists, so report and volume list agree.
        stage.report = DiskUsage::sample(sources.diskHome, run.reference());
        DiskUsageModel::Options options;
        options.home = [home = sources.diskHome] { return home; };
        options.volumes = [volume = stage.report.volume] { return std::vector<DiskUsage::Volume>{volume}; };
        // Throws instead of returning quietly, so a trash request could not pass for a success.
        options.trash = [](const std::string&) { throw std::runtime_error("nothing is trashed in a picture"); };
        options.reveal = [](const std::string&) {};
        options.openAddress = [](const std::string&) {};
        options.background = [](const std::function<void()>&) {};  // nothing is scanned
        stage.model = std::make_unique<DiskUsageModel>(std::move(options));
    }
    return stage;
}

Outcome diskUsagePage(RenderRun& run, DiskUsageModel::Tab tab, const std::string& file, const DiskSources& sources) {
    DiskStage& stage = diskStage(run, sources);
    stage.model->preview(stage.report, {stage.report.volume}, tab);
    // The folders tab opens at the same home the report was made for; no folder is set for the
    // advice tab.
    if (tab == DiskUsageModel::Tab::folders) stage.model->setFolder(sources.diskHome);
    DiskUsageView view(*stage.model, nothing);
    run.renderPNG(view, file);
    return Outcome::drawn;
}

Outcome lowDiskPage(RenderRun& run, const DiskSources& sources) {
    // Taken by value because the next line drops the stage that holds the report. This picture
    // therefore belongs after the two disk-usage ones; one asked for later builds the sample anew.
    const DiskUsage::Report report = diskStage(run, sources).report;
    run.drop("disk");
    LowDiskModel model;
    model.free = lowDiskFree;
    model.total = report.volume.totalBytes;
    model.change = DiskHistory::FreeChange{lowDiskChange, run.reference() - std::chrono::seconds(week)};
    model.recent = report.recent;
    const std::vector<std::int64_t> safe = adviceBytes(safeAdvice(report.advice));
    // Starts from a 64-bit zero: a plain 0 would make the sum an int and spoil totals of 2 GiB and
    // more.
    model.safeBytes = std::accumulate(safe.begin(), safe.end(), std::int64_t{0});
    model.scanned = true;
    LowDiskView view(model, nothing, [](MainSection) {}, sources.diskHome);
    run.renderPNG(view, "lowdisk.png", atWidth(view, LowDiskView::width));
    return Outcome::drawn;
}

}  // namespace
}  // namespace Render::DiskPagesFile

namespace Render {

// Sends a file name to its picture. An unknown name gives notBuilt without any stage being built,
// while skipped means the name is known but there was no app to show.
Outcome diskPages(RenderRun& run, std::string_view file, const DiskSources& sources) {
    using namespace DiskPagesFile;
    if (file == "cleanup.png") {
        CleanupStage& stage = cleanupStage(run, sources);
        return drawCleanup(run, *stage.model, stage.items, std::nullopt, "cleanup.png");
    }
    if (file == "cleanup-ai.png") {
        CleanupStage& stage = cleanupStage(run, sources);
        const Outcome outcome =
            drawCleanup(run, *stage.model, stage.items,
                        CleanupSuggestion::make(cleanupDemoReason(Language::current()), proposedCleanup(stage.items)),
                        "cleanup-ai.png");
        // The second cleanup picture ends the stage, and does so after the drawing because the
        // model and items live in it.
        run.drop("cleanup");
        return outcome;
    }
    if (file == "uninstall.png" || file == "uninstall-ai.png" || file == "uninstall-now.png" ||
        file == "uninstall-failed.png")
        return uninstallPage(run, file, sources);
    if (file == "disk-advice.png") return diskUsagePage(run, DiskUsageModel::Tab::advice, "disk-advice.png", sources);
    if (file == "disk-folders.png") return diskUsagePage(run, DiskUsageModel::Tab::folders, "disk-folders.png", sources);
    if (file == "lowdisk.png") return lowDiskPage(run, sources);
    return Outcome::notBuilt;
}

Outcome diskPages(RenderRun& run, std::string_view file) {
    // The live readings are taken once, on the first page that needs them.
    return diskPages(run, file, DiskSources::live());
}

}  // namespace Render
