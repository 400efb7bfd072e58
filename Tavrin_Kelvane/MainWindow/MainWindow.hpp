#pragma once
// The main window as far as this build has it: a plain window that shows one section.
// The overview (the monitor page), the cleanup, disk, move, uninstall, power and network-
// trail sections and the queue are built; asking for another section keeps the one it shows. It never opens by
// itself at launch. While it is on screen the monitor is told it is watched.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewOpen.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class DiskUsageModel;
class Monitor;
class QVBoxLayout;

class MainWindow : public QWidget {
public:
    // Closes the menu-bar panel, then opens or raises the window, at `section` when that
    // section is built; with a module, the overview opens that module's card (a request
    // of its own each time, so a card the owner closed opens again).
    static void show(Monitor& monitor, std::optional<MainSection> section = std::nullopt,
                     std::optional<MonitorModule> module = std::nullopt);
    // The window, when it was opened; one for the whole run.
    static MainWindow* existing();
    // Opens the window at its disk section showing `volumePath` (none: the one it shows).
    static void showDisk(Monitor& monitor, std::optional<std::string> volumePath);

    MainSection section() const { return section_; }
    QWidget* content() const { return content_; }
    // The overview's latest request to open a module.
    const std::optional<OverviewOpen>& overviewOpen() const { return open_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    explicit MainWindow(Monitor& monitor);
    void showSection(MainSection section);
    void openModule(MonitorModule module);

    QPointer<Monitor> monitor_;
    MainSection section_ = MainSection::queue;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    std::optional<OverviewOpen> open_;
    // The disk section's state, kept while the window lives; the volume handed to it
    // and whether it was entered yet.
    DiskUsageModel* disk_ = nullptr;
    std::optional<std::string> diskVolume_;
    bool diskEntered_ = false;
};
