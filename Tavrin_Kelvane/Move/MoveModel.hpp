#pragma once
// The move window's state and actions: the external disks and the one chosen, the folders
// offered (the catalogue's candidates, then folders the owner picked), the ticked ones,
// the folders already moved, and an agent's proposal. Used on the GUI thread only;
// measuring, sizing a picked folder, moving and bringing back run on worker threads and
// hand their results back as queued calls, which drop what a later call has replaced.

#include "Platform/Clock.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What a move window's model works with; each left empty is the machine's own.
struct MoveModelOptions {
    // The clock of answered proposals; by default the system's.
    std::function<Date()> now;
    // The language of titles and messages.
    AppLanguage language = Language::current();
    // Asks the owner for a folder, starting in `start`, the accept button named
    // `prompt`; nothing when cancelled. By default a modal folder dialog.
    std::function<std::optional<std::string>(const std::string& start, const std::string& prompt)> chooser;
    // The external disks; by default the relocation core's. Called on worker threads too.
    std::function<std::vector<Relocation::Disk>()> disks;
    // The catalogue's candidates under a home folder, measured within a limit in
    // seconds; by default the relocation core's. Called on a worker thread.
    std::function<std::vector<Relocation::Candidate>(const std::string& home, double limit)> candidates;
    // What moves and restores run with (the copier).
    Relocation::Tools tools;
};

class MoveModel : public QObject {
    Q_OBJECT

public:
    // The outcome of the last action, shown green when `ok`, else orange.
    struct Message {
        std::string text;
        bool ok = false;
        friend bool operator==(const Message&, const Message&) = default;
    };

    using Options = MoveModelOptions;

    explicit MoveModel(Options options = {}, QObject* parent = nullptr);
    ~MoveModel() override;

    // Reloads the disks and the moved folders, keeps or picks the target disk, and
    // measures the candidates in the background.
    void refresh();
    // Lets the owner add a folder of the home folder; it is sized in the background.
    void chooseFolder();
    // Moves the ticked movable items to the chosen disk, one after another, in the background.
    void moveSelected();
    // Brings one moved folder back, in the background.
    void restore(const Relocation::Record& record);
    // Answers a pending proposal without moving anything.
    void decline();

    void setSelected(const std::string& id, bool on);
    void setDiskPath(const std::string& path);
    // The proposal shown; none is allowed.
    void setSuggestion(std::optional<Relocation::Suggestion> suggestion);
    void setMessage(std::optional<Message> message);
    // For the documentation pictures: shows these disks, folders offered, folders moved
    // and ticks as they are, reading, measuring and moving nothing.
    struct Preview {
        std::vector<Relocation::Disk> disks;
        std::vector<Relocation::Candidate> items;
        std::vector<Relocation::Record> moved;
        std::set<std::string> selected;
    };
    void preview(Preview shown);
    // Called each time a refresh has finished.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    const std::vector<Relocation::Disk>& disks() const { return disks_; }
    const std::string& diskPath() const { return diskPath_; }
    const std::vector<Relocation::Candidate>& items() const { return items_; }
    const std::set<std::string>& selected() const { return selected_; }
    const std::vector<Relocation::Record>& moved() const { return moved_; }
    bool measuring() const { return measuring_; }
    // The title of the folder being moved or brought back.
    const std::optional<std::string>& working() const { return working_; }
    // The title of the picked folder being sized.
    const std::optional<std::string>& sizing() const { return sizing_; }
    const std::optional<Message>& message() const { return message_; }
    const std::optional<Relocation::Suggestion>& suggestion() const { return suggestion_; }
    const std::vector<Relocation::Candidate>& custom() const { return custom_; }
    AppLanguage language() const { return options_.language; }
    const Options& options() const { return options_; }

    // The usable disk whose path is diskPath.
    std::optional<Relocation::Disk> chosenDisk() const;
    // The bytes of the ticked items that have a size.
    std::int64_t selectedBytes() const;
    bool hasPendingSuggestion() const { return suggestion_ && suggestion_->status == "pending"; }
    // Whether work of the model is still running in the background.
    bool busy() const { return running_ > 0; }

    // A folder picked by the owner as an item: "folder:" and its path, its name, its size.
    static Relocation::Candidate customItem(const std::string& path, std::optional<std::int64_t> bytes);

Q_SIGNALS:
    // A published field changed.
    void changed();

private:
    void applyCandidates(std::uint64_t generation, std::vector<Relocation::Candidate> candidates);
    void addCustom(const std::string& path, std::int64_t bytes);
    // Answers the proposal the run started with, when it is still the pending one shown.
    void finishMoves(const std::optional<std::string>& proposal, const std::vector<std::string>& moved,
                     const std::vector<std::string>& failures);
    void finishRestore(const std::string& title, const std::optional<std::string>& error);
    void storeDiskPath();
    // Runs `work` on a worker thread, then `done` with its result here.
    template <class Result> void inBackground(std::function<Result()> work, std::function<void(Result)> done);

    Options options_;
    std::vector<Relocation::Disk> disks_;
    std::string diskPath_;
    std::vector<Relocation::Candidate> items_;
    std::set<std::string> selected_;
    std::vector<Relocation::Record> moved_;
    bool measuring_ = false;
    std::optional<std::string> working_;
    std::optional<std::string> sizing_;
    std::optional<Message> message_;
    std::optional<Relocation::Suggestion> suggestion_;
    std::vector<Relocation::Candidate> custom_;
    std::function<void()> onChange_;
    std::uint64_t refreshes_ = 0;  // the latest refresh; older lists are dropped
    int running_ = 0;
};
