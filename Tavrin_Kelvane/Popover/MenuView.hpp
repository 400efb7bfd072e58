#pragma once
// The content of the menu-bar popover: one of its pages (load, system, programs) above
// a divider and the footer. Before the first sample the page is a busy bar. Each opening
// starts on the load page with the volumes folded; Ctrl+, opens the settings from every
// page, Ctrl+O the main window, and the left-arrow key (or "Назад") goes back from the
// system and programs pages. It redraws from the monitor's published state while shown
// and does nothing while closed.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"
#include "Tavrin_Kelvane/Popover/PopoverActions.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class AppsPage;
class LoadPage;
class Monitor;
class PopoverFooter;
class QProgressBar;
class SubPageHeader;
class SystemSection;
class UserDefaults;

// What a menu view is made with.
struct MenuViewOptions {
    MenuPage page = MenuPage::load;  // the first page
    // Where the buttons lead; by default the application's windows.
    std::optional<PopoverActions> actions;
    // The freshness note's clock; by default the system's, followed live.
    std::function<Date()> now;
    // systemd's machine-info file, for this machine's name in the footer.
    std::filesystem::path machineInfo = "/etc/machine-info";
    // The language of causes and reasons; by default this process's.
    std::optional<AppLanguage> language;
};

class MenuView : public QWidget {
    Q_OBJECT

public:
    using Options = MenuViewOptions;

    explicit MenuView(Monitor& monitor, Options options = {}, QWidget* parent = nullptr);
    ~MenuView() override;

    MenuPage page() const { return page_; }
    void setPage(MenuPage page);
    bool disksOpen() const { return disksOpen_; }

    // The popover was shown: the AI-assistant link is read afresh and the page redrawn.
    void opened();
    // The popover was closed: the next opening starts on the load page, volumes folded.
    void closed();
    // Redraws the shown page and the footer from the monitor.
    void refresh();

    LoadPage* loadPage() const { return load_; }
    QWidget* systemPage() const { return systemPage_; }
    QWidget* appsPage() const { return appsPage_; }
    SystemSection* systemSection() const { return systemSection_; }
    AppsPage* programs() const { return programs_; }
    QProgressBar* busyBar() const { return busy_; }
    PopoverFooter* footer() const { return footer_; }

private:
    void showPage();
    bool active() const;

    Monitor& monitor_;
    Options options_;
    PopoverActions actions_;
    std::unique_ptr<UserDefaults> defaults_;
    MenuPage page_;
    bool disksOpen_ = false;
    bool refreshQueued_ = false;
    QProgressBar* busy_ = nullptr;
    LoadPage* load_ = nullptr;
    QWidget* systemPage_ = nullptr;
    SystemSection* systemSection_ = nullptr;
    QWidget* appsPage_ = nullptr;
    AppsPage* programs_ = nullptr;
    PopoverFooter* footer_ = nullptr;
};
