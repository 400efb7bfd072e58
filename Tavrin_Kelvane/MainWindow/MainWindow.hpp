#pragma once
// The main window: the sidebar of the sections this build has on the left, the chosen
// section's view on the right, and a toolbar with "Найти в Kelvane" (Ctrl+K, the command
// palette over the content) and "Настройки" (Ctrl+,, the settings window). The section is
// kept under "mainSection" whenever it changes, and a new window opens at the kept one
// (the overview when none is kept or the kept one is not listed); a section asked for that
// is not listed opens the overview. The frame is kept as "x y w h" under "NSWindow Frame
// TavrinVantorMain" and put back when it is on a screen. The section's view is made anew
// at each switch; the models of the tool sections live as long as the window, which
// closing ends. While the overview shows, the monitor is told it is watched, the page's
// pause and notifications controls stand in the window's toolbar and the machine's name
// (with the model and chip) follows the window's title. A window
// built while the first-run tour was never finished or skipped ("firstRunTourDone") shows
// the tour over its content. While the updates section shows, a Return that nothing else
// in the window took (in the sidebar) presses the section's default button.

#include "Tavrin_Kelvane/ActionLog/ActivityView.hpp"
#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewOpen.hpp"
#include "Tavrin_Kelvane/Palette/PaletteView.hpp"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CleanupModel;
class DiskUsageModel;
class FirstRunTour;
class MainSidebar;
class MoveModel;
class MyMacs;
class Monitor;
class SheetOverlay;
class UninstallModel;
class UpdatesModel;
struct PaletteCommand;
class QAction;
class QToolBar;
class QVBoxLayout;

class MainWindow : public QMainWindow {
public:
    static constexpr int width = 1180;
    static constexpr int height = 780;
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 460;
    static constexpr const char* frameKey = "NSWindow Frame TavrinVantorMain";
    static constexpr const char* sectionKey = "mainSection";

    // Closes the menu-bar panel, then opens or raises the window, at `section` when given
    // (the overview for a section not listed); with a module, the overview opens that
    // module's card (a request of its own each time, so a card the owner closed opens again).
    static void show(Monitor& monitor, std::optional<MainSection> section = std::nullopt,
                     std::optional<MonitorModule> module = std::nullopt);
    // The window while it is open.
    static MainWindow* existing();
    // Opens the window at its disk section showing `volumePath` (none: the one it shows).
    static void showDisk(Monitor& monitor, std::optional<std::string> volumePath);
    // Opens the window where it was with the first-run tour over it, at its first step.
    static void showTour(Monitor& monitor);
    // For the documentation pictures: a window of the caller's at the kept section, never
    // the one `existing` answers, with no tour over it; its Macs section shows `macs`, its
    // activity section the log `activity` names.
    static std::unique_ptr<MainWindow> preview(Monitor& monitor, MyMacs& macs, ActivityView::Options activity = {});

    // The sections of the sidebar: those whose view this build has, in the sidebar's order.
    static std::vector<MainSection> listed();
    static bool isListed(MainSection section);
    // The kept section, the overview when none is kept or it is not listed.
    static MainSection storedSection();

    // The command palette over the content (a second call keeps the one shown).
    void showPalette();
    // What that palette lists and does.
    // With `askHost` the session host is asked for its sessions again.
    PaletteView::Options paletteOptions(bool askHost);
    void refreshPalette(bool askHost);
    // The palette and the tour while they are shown.
    PaletteView* palette() const;
    FirstRunTour* tour() const;

    MainSection section() const { return section_; }
    QWidget* content() const { return content_; }
    MainSidebar* sidebar() const { return sidebar_; }
    QAction* findAction() const { return find_; }
    QAction* settingsAction() const { return settings_; }
    // The overview's latest request to open a module.
    const std::optional<OverviewOpen>& overviewOpen() const { return open_; }
    // Works the badges out again (also at each published sample).
    void refreshBadges();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // A row of the sections' table.
    struct Entry;

private:
    static const Entry* entryOf(MainSection section);

    explicit MainWindow(Monitor& monitor, MyMacs* macs = nullptr, ActivityView::Options activity = {});
    void select(MainSection section);
    void showSection(MainSection section);
    // The overview's subtitle after the window's title; none: the title alone.
    void showSubtitle(const QString& subtitle);
    void openModule(MonitorModule module);
    void startTour();
    static void closeOverlay(QPointer<SheetOverlay>& overlay);
    void runCommand(const PaletteCommand& command);
    void drawToolbarIcons();
    void restoreFrame();
    void saveFrame() const;

    QWidget* makeOverview();
    QWidget* makeActivity();
    QWidget* makePower();
    QWidget* makeQueue();
    QWidget* makeNetTrail();
    QWidget* makeCleanup();
    QWidget* makeDisk();
    QWidget* makeMove();
    QWidget* makeUpdates();
    QWidget* makeUninstall();
    QWidget* makeTerminal();
    QWidget* makeMacs();
    QWidget* makeAccess();

    QPointer<Monitor> monitor_;
    // The paired Macs the Macs section shows; none: the application's.
    MyMacs* macs_ = nullptr;
    ActivityView::Options activity_;
    MainSection section_ = MainSection::overview;
    MainSidebar* sidebar_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    QAction* find_ = nullptr;
    QAction* settings_ = nullptr;
    QToolBar* bar_ = nullptr;
    // The shown overview's own controls, beside the window's; they go with their page.
    QPointer<QToolBar> overviewBar_;
    std::optional<OverviewOpen> open_;
    // The tool sections' models, each made on its section's first visit and kept with the
    // window.
    UpdatesModel* updates_ = nullptr;
    CleanupModel* cleanup_ = nullptr;
    MoveModel* move_ = nullptr;
    UninstallModel* uninstall_ = nullptr;
    QPointer<SheetOverlay> palette_;
    QPointer<SheetOverlay> tour_;
    // The disk section's state, kept while the window lives; the volume handed to it
    // and whether it was entered yet.
    DiskUsageModel* disk_ = nullptr;
    std::optional<std::string> diskVolume_;
    bool diskEntered_ = false;
};
