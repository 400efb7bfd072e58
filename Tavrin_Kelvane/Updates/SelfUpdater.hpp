#pragma once
// Updating the application itself: whether a newer release of the running copy is known,
// the daily automatic check, and the install (download, checks, swap of the installed
// link, quit so the new copy starts), with the step it is at and the last install error.
// Nothing is checked or installed without the product's own update host.
//
// The settings: "autoCheckUpdates" (on unless stored off) and "updatesCheckedAt" (a real,
// seconds since 1970; a date in the future counts as long ago). A change of the automatic
// check is published whoever stored it, so every switch showing it follows. Lives on the
// GUI thread; the network and file work runs on a queue of its own.

#include "Platform/HttpRequest.hpp"
#include "Platform/WorkQueue.hpp"
#include "VantorCore/Store/Action.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SelfUpdater : public QObject {
    Q_OBJECT

public:
    static constexpr double checkEvery = 86400;  // seconds

    struct Hooks {
        std::function<Date()> now;
        SelfUpdate::Settings settings = SelfUpdate::Settings::builtIn();
        HttpRequest::Options http;
        // The product's feed; by default a GET through `http`.
        SelfUpdate::Fetch fetch;
        // The running program (by default /proc/self/exe) and the install roots.
        std::function<std::string()> runningProgram;
        std::vector<std::string> roots = SelfUpdate::defaultRoots();
        // Ends the application the normal way; by default the application's quit.
        std::function<void()> quit;
        std::function<void(const VantorStore::Action&)> log;
        // The process the swap waits for; by default this one.
        std::function<std::int32_t()> pid;
    };

    // On the build's update settings and this machine.
    SelfUpdater();
    explicit SelfUpdater(Hooks hooks, QObject* parent = nullptr);
    ~SelfUpdater() override;

    const std::optional<SelfUpdate::Release>& available() const { return available_; }
    const std::optional<SelfUpdate::Step>& step() const { return step_; }
    const std::optional<std::string>& error() const { return error_; }
    bool autoCheck() const;
    void setAutoCheck(bool on);
    // The product, none without an update host.
    const std::optional<SelfUpdate::Product>& product() const { return product_; }

    // At every tick: starts the check when it is due.
    void checkDaily();
    // The outcome of a full updates check that reached the product's own feed.
    void note(std::optional<SelfUpdate::Release> release);
    // The screenshot renderer's release, shown as available; nothing is stored or checked.
    void preview(std::optional<SelfUpdate::Release> release);
    void install();
    // The running copy's version and build, "0" each when its release entry does not say.
    std::pair<std::string, std::string> ownVersion() const;

    static QString stepText(SelfUpdate::Step step);
    static QString notInstalledText();

Q_SIGNALS:
    void changed();

private:
    std::optional<std::string> installedCopy(SelfUpdate::Installed& installed) const;

    Hooks hooks_;
    std::optional<SelfUpdate::Product> product_;
    std::optional<SelfUpdate::Release> available_;
    std::optional<SelfUpdate::Step> step_;
    std::optional<std::string> error_;
    bool checking_ = false;
    // The automatic check as last published.
    bool autoShown_ = true;
    std::unique_ptr<SerialQueue> work_;
};
