#pragma once
// The sending side of guest jobs, at the end of the settings' AI queue group: whether this
// Mac's queued jobs may go to another paired Mac, to which of them, and how available each
// chosen one is now (its last offer in "runners.json"). Every 3 s the configuration, the
// offers and the paired Macs are read again; the configuration replaces the shown one
// only when it differs. Choosing a Mac with sending on makes sure the session host runs
// (its runner watch asks the chosen Macs), on a worker thread so the window never waits.

#include "Platform/Clock.hpp"
#include "RemoteCore/MacPeer.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "VantorCore/Queue/RunnerOffer.hpp"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QVBoxLayout;
class SettingsToggle;

class RunnersSettingsView : public QWidget {
public:
    using Paired = Remote::MacPeer::Paired;

    // A fixed picture for renders: nothing is read or written, the host is never started
    // and every offer counts as fresh.
    struct Demo {
        bool enabled = false;
        std::set<std::string> chosen;  // macIDs
        std::vector<Paired> paired;
        std::vector<RunnerOffer> offers;
    };
    static std::optional<Demo> demo;

    struct Options {
        // `tavvan`, which starts the session host; none: no host is started.
        std::optional<std::filesystem::path> tool;
        std::string socket;  // empty: the usual socket
        double startTimeout = 5.0;
        std::chrono::milliseconds tick{3000};
        std::function<Date()> now;
    };

    explicit RunnersSettingsView(Options options, QWidget* parent = nullptr);

    // The paired Macs of "watchedMacs" in the application's defaults; empty when missing
    // or undecodable.
    static std::vector<Paired> loadPaired();

    const RunnersConfig& config() const { return config_; }
    SettingsToggle* toggle() const { return toggle_; }
    // The checkbox and status line of a paired Mac while the list is shown; none otherwise.
    QCheckBox* box(const std::string& macID) const;
    QLabel* statusLine(const std::string& macID) const;
    QLabel* emptyLine() const { return empty_; }
    // While a host start runs on its worker; how many were asked for.
    bool starting() const { return starting_; }
    int hostStarts() const { return hostStarts_; }

    // The owner's switch and checkboxes, as their clicks do.
    void setSending(bool on);
    void setRunner(const Paired& mac, bool on);
    void refresh();

private:
    struct Row {
        std::string macID;
        QCheckBox* box = nullptr;
        QLabel* status = nullptr;
    };

    void saveAndConnect(bool on);
    void display();
    void buildRows();
    void showRows();

    Options options_;
    RunnersConfig config_;
    std::vector<RunnerOffer> offers_;
    std::vector<Paired> paired_;
    SettingsToggle* toggle_ = nullptr;
    QWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* chooser_ = nullptr;
    QVBoxLayout* rowsBox_ = nullptr;
    std::vector<Row> rows_;
    std::vector<Paired> shownPaired_;
    bool starting_ = false;
    int hostStarts_ = 0;
    QTimer tick_;
};
