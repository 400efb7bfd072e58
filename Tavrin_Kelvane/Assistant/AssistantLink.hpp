#pragma once
// The monitor's side of the link to the AI assistants: the link's state read in the
// background and published on the GUI thread, the owner's switch (connect or disconnect
// with the tool that comes with the application, logged as the owner's action), and the
// relink and hook refresh at start-up of an installed copy. Lives on the GUI thread;
// status reads run one at a time on a lasting thread of this object's (opening the menu
// asks for one, and a thread made and ended for each would cost the opening more than the
// read), the switch and the start-up work on threads of their own whose results are
// dropped once this object is gone.

#include "Platform/Clock.hpp"
#include "Platform/WorkQueue.hpp"
#include "VantorCore/Assistant/Integration.hpp"

#include <QObject>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AssistantLink {
public:
    struct Hooks {
        std::function<Date()> now;
        // A new status was published.
        std::function<void()> statusChanged;
        // `connecting` changed.
        std::function<void()> connectingChanged;
        // Where the operations look; by default the current user's places, read at each run.
        std::function<Integration::Setup()> setup;
    };

    explicit AssistantLink(Hooks hooks);
    ~AssistantLink();
    AssistantLink(const AssistantLink&) = delete;
    AssistantLink& operator=(const AssistantLink&) = delete;

    // Absent until the first read ends; then the last status read.
    const std::optional<Integration::Status>& status() const { return status_; }
    // A connect or disconnect is under way.
    bool connecting() const { return connecting_; }

    // Reads the status in the background and publishes it when it changed. A read asked
    // for while one waits to start is that read.
    void refresh();
    // Reads it here and now (the preview monitor, which stands still).
    void readNow();
    // Disconnects when the link is on (both Claude Code parts), else connects `tool`; then
    // publishes the fresh status and logs "connect" or "disconnect" with the report lines.
    // Does nothing without a tool or while a toggle is under way.
    void toggle(const std::optional<std::filesystem::path>& tool);
    // An installed copy (`programPath` in an install root, or in a release folder under
    // /opt or ~/.local/opt) brings the hooks up to date in the background, after pointing
    // the tool's link at its own tool when the link still leads to a copy of the former
    // name or to a release an update removed (release folders only); true when it started that.
    bool refreshHooksAtStart(const std::string& programPath);

    // True when the program runs from an install root (/opt, a snap, an AppImage).
    static bool installed(const std::string& programPath);

private:
    struct Shared;
    // Runs `work` on a thread of its own; what it returns runs on the GUI thread after.
    void inBackground(std::function<std::function<void()>()> work);
    void publish(Integration::Status status);

    Hooks hooks_;
    std::atomic<bool> readWaiting_ = false;
    std::optional<Integration::Status> status_;
    bool connecting_ = false;
    QObject receiver_;
    std::shared_ptr<Shared> shared_;
    // Last, so that it ends first: a read under way finishes before the rest goes.
    SerialQueue reads_{"vantor.assist"};
};
