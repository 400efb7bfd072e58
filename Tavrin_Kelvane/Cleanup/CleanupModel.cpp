/*
 * Holds the state of the cleanup view: measured items, selection, a proposal and the last result.
 * measure() fetches items in the background and apply() rebuilds the selection from them;
 * cleanSelected() runs the chosen ids and finishClean() records the outcome, answers the proposal
 * and measures again. Background work uses copies of the backend functions, and state changes only
 * on the GUI thread, announced by changed().
 */
#include "Tavrin_Kelvane/Cleanup/CleanupModel.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupTexts.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Disk/CleanupRun.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"
#include "VantorCore/Store/RequestFolders.hpp"

#include <QCoreApplication>
#include <QThreadPool>

namespace CleanupModelFile {

// Fills in each function the caller left empty, so the model can call the backend without testing
// for one. The default preview and run load the configuration at every call.
CleanupModel::Backend completed(CleanupModel::Backend b) {
    if (!b.preview) {
        b.preview = [](bool userFolders) {
            return Cleanup::preview(VantorConfig::load(), CleanupModel::measureTimeout, userFolders);
        };
    }
    if (!b.run) {
        b.run = [](const std::vector<std::string>& ids, const std::string& detail) {
            return Cleanup::run(ids, "owner", detail, VantorConfig::load(), true, true);
        };
    }
    if (!b.userFolders) b.userFolders = [] { return VantorStore::scanUserFolders(); };
    if (!b.allowUserFolders) b.allowUserFolders = [] { VantorStore::setScanUserFolders(true); };
    if (!b.resolve) b.resolve = [](const CleanupSuggestion& s) { VantorStore::resolveCleanup(s); };
    if (!b.now) b.now = [] { return Clock::now(); };
    if (!b.background) b.background = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    return b;
}

bool pending(const std::optional<CleanupSuggestion>& s) { return s && s->status == "pending"; }

}  // namespace CleanupModelFile


CleanupModel::CleanupModel(Backend backend, QObject* parent)
    : QObject(parent), backend_(CleanupModelFile::completed(std::move(backend))), onChange_([] {}) {
    userFolders_ = backend_.userFolders();
}

CleanupModel::~CleanupModel() = default;

template <class T> void CleanupModel::offThread(std::function<T()> work, std::function<void(T)> done) {
    // The weak pointer tells whether the model still exists. It is tested on the GUI thread just
    // before `done`, which captures the model; the result is posted to the application object
    // because that doesn't go away with the model. After the model's end the work still runs
    // through, but its result is dropped.
    std::weak_ptr<int> alive = alive_;
    QObject* gui = QCoreApplication::instance();
    backend_.background([work = std::move(work), done = std::move(done), alive, gui] {
        T value = work();
        QMetaObject::invokeMethod(
            gui,
            [done, alive, value = std::move(value)]() mutable {
                if (alive.lock()) done(std::move(value));
            },
            Qt::QueuedConnection);
    });
}

std::int64_t CleanupModel::selectedBytes() const {
    std::int64_t sum = 0;
    // An item without a measured size adds nothing, so the sum can be lower than what the
    // selection really holds.
    for (const Cleanup::Item& item : items_)
        if (item.bytes && selected_.contains(item.id)) sum += *item.bytes;
    return sum;
}

void CleanupModel::setSelected(const std::string& id, bool on) {
    // Both insert and erase report whether the set changed, so repeating the same choice emits
    // nothing.
    const bool changedNow = on ? selected_.insert(id).second : selected_.erase(id) > 0;
    if (changedNow) Q_EMIT changed();
}

void CleanupModel::setSuggestion(std::optional<CleanupSuggestion> suggestion) {
    suggestion_ = std::move(suggestion);
    Q_EMIT changed();
}

void CleanupModel::clearResult() {
    result_.reset();
    Q_EMIT changed();
}

void CleanupModel::measure() {
    measuring_ = true;
    Q_EMIT changed();
    auto preview = backend_.preview;
    auto userFolders = backend_.userFolders;
    offThread<std::vector<Cleanup::Item>>([preview, userFolders] { return preview(userFolders()); },
                                          [this](std::vector<Cleanup::Item> items) { apply(std::move(items)); });
}

void CleanupModel::apply(std::vector<Cleanup::Item> items) {
    items_ = std::move(items);
    std::set<std::string> unskipped;
    for (const Cleanup::Item& item : items_)
        if (!item.skipped) unskipped.insert(item.id);
    selected_.clear();
    // Replaces the owner's ticks at every measurement. A pending proposal selects its own items,
    // without the skipped ones: for a and b with b skipped, only a is selected. Without one,
    // recommended items are selected, but only while no result is shown; after a run the selection
    // stays empty.
    if (CleanupModelFile::pending(suggestion_)) {
        for (const std::string& id : suggestion_->itemIDs)
            if (unskipped.contains(id)) selected_.insert(id);
    } else if (!result_) {
        for (const Cleanup::Item& item : items_)
            if (item.recommended && unskipped.contains(item.id)) selected_.insert(item.id);
    }
    measuring_ = false;
    Q_EMIT changed();
    onChange_();
}

void CleanupModel::cleanSelected() {
    const std::vector<std::string> ids(selected_.begin(), selected_.end());
    const std::string detail = CleanupTexts::runDetail(suggestion_ ? &suggestion_->reason : nullptr);
    runFor_.reset();
    // The proposal is remembered as it stands at the start, since suggestion_ may be replaced or
    // cleared while the run goes on.
    if (CleanupModelFile::pending(suggestion_)) runFor_ = suggestion_;
    running_ = true;
    Q_EMIT changed();
    auto run = backend_.run;
    offThread<Cleanup::Result>([run, ids, detail] { return run(ids, detail); },
                               [this](Cleanup::Result result) { finishClean(result); });
}

void CleanupModel::finishClean(const Cleanup::Result& result) {
    running_ = false;
    result_ = result;
    if (runFor_) {
        CleanupSuggestion answered = *runFor_;
        runFor_.reset();
        answered.status = "answered";
        answered.cleaned = result.cleaned;
        answered.freedBytes = result.freedBytes;
        answered.answeredAt = backend_.now();
        backend_.resolve(answered);
        // Shown again only when it is still the proposal on screen.
        if (suggestion_ && suggestion_->id == answered.id) suggestion_ = answered;
    }
    Q_EMIT changed();
    // Comes after result_ is set and the proposal answered, so apply() doesn't select the
    // recommended items again.
    measure();
}

void CleanupModel::answerSuggestion() {
    if (!CleanupModelFile::pending(suggestion_)) return;
    // The run under way answers its own proposal when it ends.
    if (!(running_ && runFor_ && runFor_->id == suggestion_->id)) {
        CleanupSuggestion answered = *suggestion_;
        answered.status = "answered";
        answered.answeredAt = backend_.now();
        backend_.resolve(answered);
    }
    suggestion_.reset();
    Q_EMIT changed();
}

// Sets the state directly, with no background work. Unlike apply(), it selects all ids of the
// proposal, whatever its status and whether or not the items were skipped.
void CleanupModel::preview(std::vector<Cleanup::Item> items, std::optional<CleanupSuggestion> suggestion) {
    items_ = std::move(items);
    suggestion_ = std::move(suggestion);
    selected_.clear();
    if (suggestion_) {
        selected_.insert(suggestion_->itemIDs.begin(), suggestion_->itemIDs.end());
    } else {
        for (const Cleanup::Item& item : items_)
            if (item.recommended) selected_.insert(item.id);
    }
    Q_EMIT changed();
}

void CleanupModel::searchUserFolders() {
    // The permission is stored before measure(), because the background work asks the backend for
    // it again and doesn't use userFolders_.
    backend_.allowUserFolders();
    userFolders_ = true;
    Q_EMIT changed();
    measure();
}
