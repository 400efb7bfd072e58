#pragma once
// The popover's load page: the verdict with the settings gear, the notices (the app that
// ignored its quit, the health button, disk trouble, the internet guard's line, the
// overload guard's line), the
// free job slots, the load trace of the last 30 minutes, the resource rows, the short
// notices, the AI queue link, the heaviest programs and the links to the other pages. It is made once
// and redrawn in place from the monitor's published state.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class DiskTroubleButton;
class GuardLine;
class HealthButton;
class HeavyProgramsBlock;
class IgnoredQuitBanner;
class KelvaneSlots;
class KelvaneTrace;
class KelvaneVerdict;
class LinkButton;
class LoadNotices;
class Monitor;
class NetGuardLine;
class QToolButton;
class QueueLink;
class ResourceBlock;
class UserDefaults;

class UpdateBanner;

class LoadPage : public QWidget {
    Q_OBJECT

public:
    // `language`: the language of the verdict's cause.
    LoadPage(Monitor& monitor, AppLanguage language, QWidget* parent = nullptr);

    // Redraws from the monitor; `defaults`: the settings document (thresholds and slots),
    // none for the defaults.
    void display(const UserDefaults* defaults, bool disksOpen);

    QToolButton* gear() const { return gear_; }
    IgnoredQuitBanner* ignoredQuitBanner() const { return ignored_; }
    UpdateBanner* updateBanner() const { return update_; }
    HealthButton* healthButton() const { return health_; }
    DiskTroubleButton* diskTrouble() const { return diskTrouble_; }
    NetGuardLine* netGuardLine() const { return netGuard_; }
    GuardLine* guardLine() const { return guard_; }
    KelvaneVerdict* verdict() const { return verdict_; }
    KelvaneSlots* slotsView() const { return slots_; }
    KelvaneTrace* traceView() const { return trace_; }
    ResourceBlock* resources() const { return resources_; }
    LoadNotices* notices() const { return notices_; }
    QueueLink* queueLink() const { return queue_; }
    HeavyProgramsBlock* programs() const { return programs_; }
    LinkButton* allProgramsLink() const { return allPrograms_; }
    LinkButton* systemLink() const { return system_; }

Q_SIGNALS:
    void openSettings();
    // The settings at the internet guard's pane.
    void openInternetSettings();
    void openSection(MainSection section, std::optional<std::string> volume);
    // The monitor page with one module's card open.
    void openModule(MonitorModule module);
    void toggleDisks();
    void openApps();
    void openSystem();

private:
    Monitor& monitor_;
    AppLanguage language_;
    KelvaneVerdict* verdict_ = nullptr;
    QToolButton* gear_ = nullptr;
    IgnoredQuitBanner* ignored_ = nullptr;
    UpdateBanner* update_ = nullptr;
    HealthButton* health_ = nullptr;
    DiskTroubleButton* diskTrouble_ = nullptr;
    NetGuardLine* netGuard_ = nullptr;
    GuardLine* guard_ = nullptr;
    KelvaneSlots* slots_ = nullptr;
    KelvaneTrace* trace_ = nullptr;
    ResourceBlock* resources_ = nullptr;
    LoadNotices* notices_ = nullptr;
    QueueLink* queue_ = nullptr;
    HeavyProgramsBlock* programs_ = nullptr;
    LinkButton* allPrograms_ = nullptr;
    LinkButton* system_ = nullptr;
};
