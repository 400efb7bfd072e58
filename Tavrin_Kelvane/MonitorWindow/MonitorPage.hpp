#pragma once
// The monitor of this machine: one scrolling page with the load verdict and the free AI
// job slots, the load trace of the last two hours, one overview row per module beside
// (or, when the width is short, above) the side column, the details card of the module
// the owner picked, and the freshness note. It redraws in place each time the monitor
// publishes; paused, it keeps showing the sample it held, while the slots, the AI card
// and the fans stay live. It owns no timer.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPageState.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewRows.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QPointer>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class HealthCard;
class KelvaneSlots;
class KelvaneTrace;
class KelvaneVerdict;
class ModuleCardContent;
class ModuleCardHeader;
class Monitor;
class OverviewCard;
class OverviewRowView;
class QBoxLayout;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SideColumn;
namespace TavrinDesign {
class TavrinFreshness;
}

class MonitorPage : public QWidget {
public:
    static constexpr int padding = 20;
    static constexpr int spacing = 16;
    static constexpr int listMinimum = 560;
    // The narrowest content width at which the side column stands beside the list, at the
    // default text size (a larger text widens the column and so this width).
    static constexpr int wideContent = listMinimum + spacing + 300;  // the side column's width

    struct Options {
        // An embedded page has no header strip: its pause control and notifications
        // button stand in toolbar() for the window to place, and its window title is the
        // subtitle (the host name, with the model and chip when the readings have them)
        // for the window to show under its own.
        bool embedded = false;
        // A request to show one module, from the window that builds the page.
        std::optional<OverviewOpen> open;
        AppLanguage language = Language::current();
        // The "meterStyle" preference, read once on the first appearance; by default
        // from the application's settings.
        std::function<std::optional<MeterStyle>()> meterStyle;
        // The machine's name; by default this machine's.
        std::function<std::string()> hostName;
        // A fixed moment the freshness note is worked out for; none: the clock.
        std::function<Date()> now;
    };

    MonitorPage(Monitor& monitor, Options options, QWidget* parent = nullptr);
    ~MonitorPage() override;

    // A new request from outside (each with its own id): opens its module's card.
    void request(const std::optional<OverviewOpen>& open);
    // The pause control: on holds the live sample, if there is one.
    void setPaused(bool paused);
    // A row pressed, the close button.
    void pressRow(MonitorModule module);
    void closeDetails();
    // Redraws from the monitor now (a publish queues one).
    void refresh();

    const MonitorPageState& state() const { return state_; }
    // What is drawn, for those who look.
    QScrollArea* scrollArea() const { return scroll_; }
    // The header strip; none when embedded.
    const QWidget* headerStrip() const { return headerStrip_; }
    // The embedded page's controls, for its window's toolbar; none when not embedded.
    QToolBar* toolbar() const { return toolbar_; }
    QString subtitle() const;
    QToolButton* pauseButton() const { return pause_; }
    QToolButton* notificationsButton() const { return notifications_; }
    const KelvaneVerdict* verdict() const { return verdict_; }
    const KelvaneSlots* freeSlots() const { return slots_; }
    const KelvaneTrace* trace() const { return trace_; }
    const std::vector<MonitorModule>& rowOrder() const { return rowOrder_; }
    OverviewRowView* row(MonitorModule module) const;
    // How many dividers stand between the rows.
    int dividers() const;
    const SideColumn* sideColumn() const { return side_; }
    const OverviewCard* overviewList() const { return list_; }
    bool sideColumnBeside() const;
    const OverviewCard* detailsCard() const { return details_; }
    const ModuleCardHeader* detailsHeader() const { return detailsHeader_; }
    const HealthCard* healthCard() const { return health_; }
    const TavrinDesign::TavrinFreshness* freshness() const { return freshness_; }
    QString modelLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshLater();
    void buildHeader(QVBoxLayout* page);
    void drawControlIcons();
    void buildContent();
    void showRows(const VantorSnapshot& shown, const LoadTrace& trace);
    void showDetails(const VantorSnapshot& shown, const MetricHistory& history);
    void placeByWidth();

    Monitor& monitor_;
    Options options_;
    MonitorPageState state_;
    bool refreshQueued_ = false;
    std::unique_ptr<class UserDefaults> defaults_;

    QWidget* headerStrip_ = nullptr;
    QPointer<QToolBar> toolbar_;  // the window may take it; it goes with the page
    QWidget* hostName_ = nullptr;
    class MonitorModelLine* modelLine_ = nullptr;
    QToolButton* pause_ = nullptr;
    QToolButton* notifications_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QBoxLayout* verdictLine_ = nullptr;
    KelvaneVerdict* verdict_ = nullptr;
    KelvaneSlots* slots_ = nullptr;
    KelvaneTrace* trace_ = nullptr;
    QBoxLayout* block_ = nullptr;
    OverviewCard* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::vector<MonitorModule> rowOrder_;
    std::map<MonitorModule, OverviewRowView*> rowViews_;
    std::vector<QWidget*> dividers_;
    SideColumn* side_ = nullptr;
    OverviewCard* details_ = nullptr;
    std::optional<MonitorModule> detailsModule_;
    ModuleCardHeader* detailsHeader_ = nullptr;
    HealthCard* health_ = nullptr;
    ModuleCardContent* moduleCard_ = nullptr;
    TavrinDesign::TavrinFreshness* freshness_ = nullptr;
    std::optional<Date> freshnessOf_;
};
