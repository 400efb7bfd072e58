#pragma once
// What the cleanup window shows: the items of the last measurement, the owner's ticks,
// the busy flags, the last run's outcome and the agent's proposal being answered.
// Measurements and runs go to worker threads; their outcomes come back to the GUI
// thread as queued calls and are dropped once the model is gone. Every field is
// changed on the GUI thread only, and each change is announced by `changed`.
//
// A run answers only the proposal it started with: closing the window during the run
// leaves that proposal to the run's end, and a proposal shown meanwhile stays pending.

#include "Platform/Clock.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Disk/CleanupSuggestion.hpp"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CleanupModel : public QObject {
    Q_OBJECT

public:
    // Seconds each size measurement of a preview may take.
    static constexpr double measureTimeout = 20.0;

    // The model's hands; each empty one is the real thing.
    struct Backend {
        // A fresh preview (the configuration loaded anew); the flag allows the user folders.
        std::function<std::vector<Cleanup::Item>(bool userFolders)> preview;
        // Cleans the ids as the owner, with this action-log detail.
        std::function<Cleanup::Result(const std::vector<std::string>& ids, const std::string& detail)> run;
        // Whether the owner allowed searching the user folders, and allowing it.
        std::function<bool()> userFolders;
        std::function<void()> allowUserFolders;
        // Files an answered proposal.
        std::function<void(const CleanupSuggestion&)> resolve;
        std::function<Date()> now;
        // Runs work off the GUI thread.
        std::function<void(std::function<void()>)> background;
    };

    explicit CleanupModel(Backend backend = {}, QObject* parent = nullptr);
    ~CleanupModel() override;

    const std::vector<Cleanup::Item>& items() const { return items_; }
    const std::set<std::string>& selected() const { return selected_; }
    bool measuring() const { return measuring_; }
    bool running() const { return running_; }
    const std::optional<Cleanup::Result>& result() const { return result_; }
    const std::optional<CleanupSuggestion>& suggestion() const { return suggestion_; }
    bool userFolders() const { return userFolders_; }

    // Bytes of the selected items of a known size.
    std::int64_t selectedBytes() const;

    // A tick switched on or off by the owner.
    void setSelected(const std::string& id, bool on);
    // Called at the end of every measurement (the window fits itself).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // A show puts its proposal (or none) in and clears the last result.
    void setSuggestion(std::optional<CleanupSuggestion> suggestion);
    void clearResult();

    // Starts a measurement; returns at once.
    void measure();
    // Starts a run of the selected items; returns at once.
    void cleanSelected();
    // Answers a pending proposal without cleaning (the window closes).
    void answerSuggestion();
    // Puts items and a proposal in without measuring (renders, demo data).
    void preview(std::vector<Cleanup::Item> items, std::optional<CleanupSuggestion> suggestion);
    // The owner lets the user folders be searched: remembered, then measured again.
    void searchUserFolders();

    // The GUI-thread ends of a measurement and of a run.
    void apply(std::vector<Cleanup::Item> items);
    void finishClean(const Cleanup::Result& result);

Q_SIGNALS:
    void changed();

private:
    // Runs `work` off the GUI thread, then `done` on it unless the model is gone.
    template <class T> void offThread(std::function<T()> work, std::function<void(T)> done);

    Backend backend_;
    std::vector<Cleanup::Item> items_;
    std::set<std::string> selected_;
    bool measuring_ = false;
    bool running_ = false;
    std::optional<Cleanup::Result> result_;
    std::optional<CleanupSuggestion> suggestion_;
    std::function<void()> onChange_;
    bool userFolders_ = false;
    // The pending proposal the run under way answers.
    std::optional<CleanupSuggestion> runFor_;
    // Dropped with the model, so late outcomes find it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
