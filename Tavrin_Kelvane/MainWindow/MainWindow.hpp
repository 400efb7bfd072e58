#pragma once
// The main window as far as this build has it: a plain window that shows one section.
// The overview (the monitor page), the cleanup, disk, move, uninstall, power, updates and
// network-trail sections and the queue are built; asking for another section keeps the one it shows. While it is on
// screen the monitor is told it is watched. A window built while the first-run tour was
// never finished or skipped ("firstRunTourDone") shows the tour over its content; Ctrl+K
// opens the command palette over it and Ctrl+, the settings window.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewOpen.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class DiskUsageModel;
class FirstRunTour;
class Monitor;
class PaletteView;
class SheetOverlay;
class UpdatesModel;
struct PaletteCommand;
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
    // Opens the window where it was with the first-run tour over it, at its first step.
    static void showTour(Monitor& monitor);

    // The command palette over the content (a second call keeps the one shown).
    void showPalette();
    // The palette and the tour while they are shown.
    PaletteView* palette() const;
    FirstRunTour* tour() const;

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
    void startTour();
    static void closeOverlay(QPointer<SheetOverlay>& overlay);
    void runCommand(const PaletteCommand& command);

    QPointer<Monitor> monitor_;
    MainSection section_ = MainSection::queue;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    std::optional<OverviewOpen> open_;
    // The updates section's model, made on its first visit and kept with the window.
    UpdatesModel* updates_ = nullptr;
    QPointer<SheetOverlay> palette_;
    QPointer<SheetOverlay> tour_;
    // The disk section's state, kept while the window lives; the volume handed to it
    // and whether it was entered yet.
    DiskUsageModel* disk_ = nullptr;
    std::optional<std::string> diskVolume_;
    bool diskEntered_ = false;
};
