/*
 * Keeps the move window's state on the GUI thread and sends slow work to the thread pool. A move,
 * a restore or a folder pick first checks that no conflicting work runs, sets the field that shows
 * progress, emits changed() and hands copies of what it needs to a worker. The result comes back
 * as a queued call to a finishing method, which ends in refresh(). That reloads disks and records
 * at once and measures the candidates again, after which applyCandidates() builds the offered list
 * and trims the ticks to it.
 */
#include "Tavrin_Kelvane/Move/MoveModel.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Move/MoveStrings.hpp"
#include "Tavrin_Kelvane/Move/MoveWording.hpp"
#include "Tavrin_Kelvane/Windows/FolderDialog.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <exception>

namespace moveModel {
namespace {

constexpr std::string_view defaultsDomain = "com.plorva.TavrinVantor";
constexpr std::string_view diskKey = "moveDisk";
constexpr double candidatesLimit = 60;
constexpr double pickedFolderLimit = 120;

// Empty when the defaults cannot be opened or hold no choice yet; chosenDisk() then finds no match
// and the first refresh() picks a disk.
std::string storedDiskPath() {
    std::optional<UserDefaults> defaults = UserDefaults::open(defaultsDomain);
    return defaults ? defaults->text(diskKey).value_or("") : "";
}

// The text of what a core operation threw.
std::string whatFailed(const std::exception_ptr& thrown) {
    // Rethrowing is the way to look inside an exception_ptr, so `thrown` must not be null; the
    // callers pass current_exception() from within a catch block.
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace
}  // namespace moveModel

// Each empty function option is filled in here, so the rest of the class calls them without
// checking. No disk is read yet: until the first refresh() there is just the stored path.
MoveModel::MoveModel(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (!options_.chooser)
        options_.chooser = [language = options_.language](const std::string& start, const std::string& prompt) {
            return FolderDialog::choose(nullptr, QString(), QString::fromStdString(start), QString::fromStdString(prompt),
                                        language);
        };
    if (!options_.disks) options_.disks = [] { return Relocation::disks(); };
    if (!options_.candidates) options_.candidates = Relocation::candidates;
    diskPath_ = moveModel::storedDiskPath();
}

MoveModel::~MoveModel() = default;

// `work` runs on a pool thread and must not touch the model's fields; `done` runs on the GUI
// thread and may.
template <class Result>
void MoveModel::inBackground(std::function<Result()> work, std::function<void(Result)> done) {
    // Raised and lowered on the GUI thread alone, so a plain int is enough.
    ++running_;
    QPointer<MoveModel> self(this);
    QThreadPool::globalInstance()->start([self = std::move(self), work = std::move(work), done = std::move(done)]() mutable {
        Result result = work();
        // Posted to the application object, not to the model, because the model may be destroyed
        // while the work runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), done = std::move(done), result = std::move(result)]() mutable {
                // Checked on the GUI thread, where the model is also destroyed, so it cannot
                // vanish between this test and `done`. That is what makes the bare `this` captured
                // by the callers' `done` valid.
                if (!self) return;
                --self->running_;
                done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

// A path that matches a disk with a problem counts as no choice, so a stored path alone never
// enables a move.
std::optional<Relocation::Disk> MoveModel::chosenDisk() const {
    for (const Relocation::Disk& d : disks_) {
        if (d.path == diskPath_ && !d.problem) return d;
    }
    return std::nullopt;
}

// Ticked items without a size add nothing: with 4 GB, 2 GB and one unsized item ticked, the total
// is 6 GB.
std::int64_t MoveModel::selectedBytes() const {
    std::int64_t total = 0;
    for (const Relocation::Candidate& item : items_) {
        if (item.bytes && selected_.contains(item.id)) total += *item.bytes;
    }
    return total;
}

// The path is part of the id, so two picked folders with the same name stay distinct:
// "/home/u/a/Video" becomes "folder:/home/u/a/Video".
Relocation::Candidate MoveModel::customItem(const std::string& path, std::optional<std::int64_t> bytes) {
    Relocation::Candidate item;
    item.id = "folder:" + path;
    item.title = DiskPlaces::lastComponent(path);
    item.path = path;
    item.bytes = bytes;
    return item;
}

void MoveModel::storeDiskPath() {
    if (std::optional<UserDefaults> defaults = UserDefaults::open(moveModel::defaultsDomain)) {
        try {
            defaults->set(moveModel::diskKey, diskPath_);
        } catch (const DefaultsError&) {
            // The choice still holds for this run; it is tried again with the next change.
        }
    }
}

void MoveModel::setDiskPath(const std::string& path) {
    diskPath_ = path;
    storeDiskPath();
    Q_EMIT changed();
}

void MoveModel::setSelected(const std::string& id, bool on) {
    // insert() reports false for an id already ticked and erase() returns 0 for one not ticked, so
    // a call that changes nothing emits no signal and causes no redraw.
    if (on ? !selected_.insert(id).second : selected_.erase(id) == 0) return;
    Q_EMIT changed();
}

// The ticks do not change here; they take on the proposal's items when the next measured list is
// applied.
void MoveModel::setSuggestion(std::optional<Relocation::Suggestion> suggestion) {
    suggestion_ = std::move(suggestion);
    Q_EMIT changed();
}

void MoveModel::setMessage(std::optional<Message> message) {
    message_ = std::move(message);
    Q_EMIT changed();
}

void MoveModel::refresh() {
    measuring_ = true;
    disks_ = options_.disks();
    // A choice that is still usable is kept, even when another disk has more space.
    if (!chosenDisk()) {
        // The usable disk with the most free space; the first of equal ones.
        const Relocation::Disk* best = nullptr;
        // The comparison is strict: with 200, 500 and 500 GB free, the second disk is taken and
        // the third does not replace it.
        for (const Relocation::Disk& d : disks_) {
            if (!d.problem && (!best || d.freeBytes > best->freeBytes)) best = &d;
        }
        diskPath_ = best ? best->path : "";
        storeDiskPath();
    }
    moved_ = Relocation::records();
    // Emitted before measuring starts, so the disks and moved folders show while the sizes are
    // still being worked out.
    Q_EMIT changed();
    // If refresh 5 starts while 4 is still measuring, the list of 4 arrives with an old number and
    // is dropped, whichever of the two ends first.
    const std::uint64_t generation = ++refreshes_;
    inBackground<std::vector<Relocation::Candidate>>(
        [home = Relocation::home(), candidates = options_.candidates] { return candidates(home, moveModel::candidatesLimit); },
        [this, generation](std::vector<Relocation::Candidate> list) { applyCandidates(generation, std::move(list)); });
}

void MoveModel::applyCandidates(std::uint64_t generation, std::vector<Relocation::Candidate> candidates) {
    if (generation != refreshes_) return;  // a later refresh is measuring: its list stands
    std::vector<Relocation::Candidate> offer = std::move(candidates);
    // The length before any pick is added, so the picks are compared with the catalogue's entries
    // and not with each other.
    const std::size_t found = offer.size();
    for (const Relocation::Candidate& c : custom_) {
        const bool listed = std::any_of(offer.begin(), offer.begin() + static_cast<std::ptrdiff_t>(found),
                                        [&](const Relocation::Candidate& other) { return other.path == c.path; });
        // A picked folder that has been moved is a link now and shows among the moved ones.
        if (!listed && Relocation::isRealFolder(c.path)) offer.push_back(c);
    }
    items_ = std::move(offer);
    std::set<std::string> movable;
    for (const Relocation::Candidate& item : items_) {
        if (!item.blocked) movable.insert(item.id);
    }
    std::set<std::string> ticked;
    // A pending proposal decides the ticks; otherwise the present ones carry over. Either way an
    // id survives only if it is offered and not blocked: from a, b and c, with b gone and c
    // blocked, a remains.
    const std::set<std::string> from =
        hasPendingSuggestion() ? std::set<std::string>(suggestion_->itemIDs.begin(), suggestion_->itemIDs.end()) : selected_;
    std::copy_if(from.begin(), from.end(), std::inserter(ticked, ticked.end()),
                 [&](const std::string& id) { return movable.contains(id); });
    selected_ = std::move(ticked);
    measuring_ = false;
    Q_EMIT changed();
    // Runs after the new list and ticks are in place; a dropped list does not reach it.
    if (onChange_) onChange_();
}

void MoveModel::chooseFolder() {
    if (working_ || sizing_) return;
    const std::string home = Relocation::home();
    const std::optional<std::string> chosen =
        options_.chooser(home, MoveStrings::localized("Выбрать", options_.language));
    if (!chosen || chosen->empty()) return;
    // Refused before sizing, so a folder that may not be moved costs no measuring.
    if (std::optional<std::string> reason = Relocation::refusal(*chosen, home)) {
        setMessage(Message{MoveStrings::localized("Эту папку переносить нельзя: %@",
                                                  moveProblemText(*reason, options_.language), options_.language),
                           false});
        return;
    }
    const std::string path = *chosen;
    const auto already = std::find_if(custom_.begin(), custom_.end(),
                                      [&](const Relocation::Candidate& c) { return c.path == path; });
    if (already != custom_.end()) {
        // Picked again: ticked again, not offered twice.
        selected_.insert(already->id);
        refresh();
        return;
    }
    // Set before the work starts: it names the folder for the window and turns away a second pick
    // until addCustom() clears it.
    sizing_ = DiskPlaces::lastComponent(path);
    Q_EMIT changed();
    inBackground<std::int64_t>([path] { return Relocation::size(path, moveModel::pickedFolderLimit); },
                               [this, path](std::int64_t bytes) { addCustom(path, bytes); });
}

// The item is recorded and ticked before refresh(), since applyCandidates() offers picks from
// custom_ and drops ticks for ids it does not offer.
void MoveModel::addCustom(const std::string& path, std::int64_t bytes) {
    sizing_.reset();
    const Relocation::Candidate item = customItem(path, bytes);
    custom_.push_back(item);
    selected_.insert(item.id);
    refresh();
}

void MoveModel::moveSelected() {
    const std::optional<Relocation::Disk> disk = chosenDisk();
    if (!disk || working_) return;
    std::vector<Relocation::Candidate> work;
    for (const Relocation::Candidate& item : items_) {
        if (selected_.contains(item.id) && !item.blocked) work.push_back(item);
    }
    // A run answers only the proposal shown when it started.
    std::optional<std::string> proposal = hasPendingSuggestion() ? std::optional(suggestion_->id) : std::nullopt;
    message_.reset();
    // Set at once, not when the worker reports its first title, so a second call made meanwhile
    // returns early.
    if (!work.empty()) working_ = moveTitle(work.front().id, work.front().title, options_.language);
    Q_EMIT changed();

    using Outcome = std::pair<std::vector<std::string>, std::vector<std::string>>;
    QPointer<MoveModel> self(this);
    inBackground<Outcome>(
        [self, work = std::move(work), disk = *disk, disks = options_.disks, tools = options_.tools,
         language = options_.language, home = Relocation::home()] {
            Outcome outcome;
            for (const Relocation::Candidate& item : work) {
                const std::string title = moveTitle(item.id, item.title, language);
                // These calls and the final one go from one thread to one receiver, so they arrive
                // in order: no title can set working_ again after finishMoves() has cleared it.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, title] {
                        if (!self) return;
                        self->working_ = title;
                        Q_EMIT self->changed();
                    },
                    Qt::QueuedConnection);
                // The disk is looked up again for each item, because the previous move has used
                // some of its space. If it is no longer listed, the state from the start of the
                // run is passed on.
                std::optional<Relocation::Disk> target = disk;
                for (const Relocation::Disk& now : disks()) {
                    if (now.path == disk.path) target = now;
                }
                // A failure is noted under the item's title and the run goes on: with the second
                // of three items failing, the third is still tried.
                try {
                    Relocation::move(item.id, item.title, item.path, target, std::nullopt, item.regrows, "owner", home, tools);
                    outcome.first.push_back(item.id);
                } catch (...) {
                    outcome.second.push_back(
                        title + ": " + moveProblemText(moveModel::whatFailed(std::current_exception()), language));
                }
            }
            return outcome;
        },
        [this, proposal](Outcome outcome) { finishMoves(proposal, outcome.first, outcome.second); });
}

void MoveModel::finishMoves(const std::optional<std::string>& proposal, const std::vector<std::string>& moved,
                            const std::vector<std::string>& failures) {
    working_.reset();
    // Another proposal may have been set during the run; its id differs, so it stays pending.
    if (proposal && hasPendingSuggestion() && suggestion_->id == *proposal) {
        suggestion_->status = "answered";
        suggestion_->moved = moved;
        suggestion_->answeredAt = options_.now();
        Relocation::resolve(*suggestion_);
    }
    if (failures.empty()) {
        message_ = Message{MoveStrings::localized("Перенесено: %@", std::to_string(moved.size()), options_.language), true};
    } else {
        std::string lines;
        for (const std::string& line : failures) lines += (lines.empty() ? "" : "\n") + line;
        message_ = Message{lines, false};
    }
    // Cleared after failures too, so a failed item has to be ticked again before another try.
    selected_.clear();
    refresh();
}

void MoveModel::restore(const Relocation::Record& record) {
    if (working_) return;
    const std::string title = moveTitle(record.id, record.title, options_.language);
    message_.reset();
    working_ = title;
    Q_EMIT changed();
    inBackground<std::optional<std::string>>(
        [record, tools = options_.tools, language = options_.language]() -> std::optional<std::string> {
            // Caught on the worker and returned as text; an empty result means the folder is back.
            try {
                Relocation::restore(record, "owner", tools);
                return std::nullopt;
            } catch (...) {
                return moveProblemText(moveModel::whatFailed(std::current_exception()), language);
            }
        },
        [this, title](std::optional<std::string> error) { finishRestore(title, error); });
}

void MoveModel::finishRestore(const std::string& title, const std::optional<std::string>& error) {
    working_.reset();
    message_ = error ? Message{title + ": " + *error, false}
                     : Message{MoveStrings::localized("Возвращено на Mac: %@", title, options_.language), true};
    refresh();
}

void MoveModel::decline() {
    if (!hasPendingSuggestion()) return;
    // The answer is passed to resolve() before the proposal is dropped, as both use the same
    // object. `moved` is left as it was.
    suggestion_->status = "answered";
    suggestion_->answeredAt = options_.now();
    Relocation::resolve(*suggestion_);
    suggestion_.reset();
    Q_EMIT changed();
}
