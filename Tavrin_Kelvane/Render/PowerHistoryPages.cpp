// The power pages: the monitor window's power card and the power-history view for every
// span, over a demonstration history of two sources, a UPS and this machine's own draw,
// with a demonstration phone paired for the card's notice line. The histories and the
// phone live in a folder of the run's own, which the power history and the remote folder
// are pointed at while the pages are drawn; the owner's own files are neither read nor
// changed, and the pointers go back and the folder goes when the last page is drawn.

#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/FramedModuleCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCardHeader.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"
#include "Tavrin_Kelvane/Render/DemoDevices.hpp"
#include "Tavrin_Kelvane/Render/DemoFolder.hpp"
#include "Tavrin_Kelvane/Render/PaddedFrame.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "VantorCore/Power/PowerHistory.hpp"

#include <QLayout>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

namespace Render {

namespace powerHistoryPagesFile {
namespace {

constexpr const char* stageKey = "power history";
constexpr const char* lastPage = "power-history-macbook-long.png";
// The demonstration phone's key byte: its own, apart from the remote pages' devices.
constexpr char phoneByte = 0x50;
constexpr double customSpan = 12'960'000;  // 150 days
constexpr int cardWidth = 340;
constexpr int cardPadding = 16;

enum class Source { ups, mac };
enum class Shows { card, history };

struct PowerPage {
    const char* file;
    Source source;
    Shows shows;
    // A card: whether the phone asked for power notices.
    bool powerNotices;
    // A history: its span, whether its details are open, its size.
    PowerPeriod::Kind kind;
    bool details;
    QSize size;
};

PowerPage card(const char* file, Source source, bool powerNotices = true) {
    return {file, source, Shows::card, powerNotices, PowerPeriod::Kind::day, false, {}};
}
PowerPage history(const char* file, Source source, PowerPeriod::Kind kind, QSize size = {760, 760}) {
    return {file, source, Shows::history, true, kind, kind == PowerPeriod::Kind::month, size};
}

using K = PowerPeriod::Kind;
const std::array<PowerPage, 13> powerPageList{
    card("monitor-power-history-ups-phone-off.png", Source::ups, false),
    card("monitor-power-history-ups.png", Source::ups),
    history("power-history-ups-day.png", Source::ups, K::day),
    history("power-history-ups-week.png", Source::ups, K::week),
    history("power-history-ups-month.png", Source::ups, K::month),
    history("power-history-ups-long.png", Source::ups, K::custom),
    history("power-history-ups-guide.png", Source::ups, K::week, {560, 760}),
    history("power-history-ups-narrow.png", Source::ups, K::week, {500, 760}),
    card("monitor-power-history-macbook.png", Source::mac),
    history("power-history-macbook-day.png", Source::mac, K::day),
    history("power-history-macbook-week.png", Source::mac, K::week),
    history("power-history-macbook-month.png", Source::mac, K::month),
    history("power-history-macbook-long.png", Source::mac, K::custom),
};

PowerReading demoUPS() {
    PowerReading ups;
    ups.kind = PowerReading::Kind::ups;
    ups.name = "Eaton 5E";
    ups.percent = 100;
    ups.onBattery = false;
    ups.charging = false;
    ups.shutdown = UPSShutdown{20, std::nullopt, std::nullopt};
    return ups;
}

// What the pages change in the process, held from the first page to the last: the
// folder with a history per source and the remote folder of the phone, the power
// history and remote folder pointed there, and the views loading at once.
class PowerStage {
public:
    PowerStage() : base_("qv-render-power-"), now_(Clock::now()) {
        RemoteIdentity::setFolderOverride(base_.path() / "remote");
        PowerHistoryModel::setRenderingScreenshots(true);
        RemoteIdentity::setEnabled(true);
        DemoDevices::pair("iPhone", phoneByte);
    }
    ~PowerStage() {
        // A view's background read may still be at the folder.
        QThreadPool::globalInstance()->waitForDone(10'000);
        PowerHistory::setDirectoryOverride(std::nullopt);
        RemoteIdentity::setFolderOverride(std::nullopt);
        PowerHistoryModel::setRenderingScreenshots(false);
    }
    PowerStage(const PowerStage&) = delete;
    PowerStage& operator=(const PowerStage&) = delete;

    Date now() const { return now_; }

    // Points the power history at the source's folder, its demonstration written first.
    void use(Source source) {
        const bool ups = source == Source::ups;
        const std::filesystem::path folder = base_.path() / (ups ? "ups" : "macbook");
        bool& written = written_[ups ? 0 : 1];
        if (!written) {
            Files::createDirectories(folder, 0700);
            PowerHistory::writeDemo(folder, now_, ups);
            written = true;
        }
        PowerHistory::setDirectoryOverride(folder);
    }

private:
    DemoFolder base_;
    Date now_;
    bool written_[2] = {false, false};
};

// The phone's registration, with power notices on or off; nothing without the phone.
void registerPhonePushes(bool power) {
    const std::optional<std::string> phone = DemoDevices::firstNamed("iPhone");
    if (!phone) return;
    RemotePushRegistration pushes = DemoDevices::phonePushes();
    pushes.notifications = true;
    pushes.power = power;
    PushNotifier::registerDevice(pushes, *phone);
}

// The power card as the monitor window shows it on its own, over the run's sample with
// the source's UPS reading (the machine's own: none), padded all round, the card's width.
Outcome drawCard(RenderRun& run, const PowerPage& page) {
    VantorSnapshot shown = *run.monitor().snapshot();
    shown.sensors->ups = page.source == Source::ups ? std::optional(demoUPS()) : std::nullopt;
    // The machine's own card shows its battery or its power draw; one with neither (a
    // desktop without a power meter) is shown with a demonstration battery on the adapter.
    if (page.source == Source::mac && !shown.sensors->battery && !shown.sensors->systemWatts) {
        SensorReport::Battery battery;
        battery.percent = 86;
        battery.charging = true;
        battery.onAC = true;
        battery.adapterWatts = 96;
        shown.sensors->battery = battery;
    }
    PaddedFrame holder(cardPadding);
    auto* card = new FramedModuleCard(MonitorModule::power, run.monitor());
    holder.add(card);
    card->present(shown, run.monitor().history());
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(cardWidth, 0);
    run.renderPNG(holder, page.file, shaping);
    return Outcome::drawn;
}

// The power section over the source's history for one span, loaded before it is drawn.
Outcome drawHistory(RenderRun& run, const PowerPage& page, Date now) {
    PowerHistoryView view(page.source == Source::ups);
    // The picture's size is the page's: the view's layout leaves its window's to it.
    view.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    PowerPeriod period;
    period.kind = page.kind;
    period.offset = 0;
    period.customFrom = now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(customSpan));
    period.customTo = now;
    view.model().setPeriod(period);
    view.setDetailsOpen(page.details);
    view.model().load();
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::exact;
    shaping.size = page.size;
    run.renderPNG(view, page.file, shaping);
    return Outcome::drawn;
}

}  // namespace
}  // namespace powerHistoryPagesFile

Outcome powerHistoryPages(RenderRun& run, std::string_view file) {
    using namespace powerHistoryPagesFile;
    const auto found = std::find_if(powerPageList.begin(), powerPageList.end(), [&](const PowerPage& p) { return file == p.file; });
    if (found == powerPageList.end()) return Outcome::notBuilt;
    const std::optional<VantorSnapshot>& snapshot = run.monitor().snapshot();
    // Without a sensor report there is no power reading to show.
    if (!snapshot || !snapshot->sensors) return Outcome::skipped;

    PowerStage& stage = run.keep<PowerStage>(stageKey);
    stage.use(found->source);
    Outcome outcome = Outcome::skipped;
    if (found->shows == Shows::card) {
        if (found->source == Source::ups) registerPhonePushes(found->powerNotices);
        outcome = drawCard(run, *found);
    } else {
        outcome = drawHistory(run, *found, stage.now());
    }
    if (file == lastPage) run.drop(stageKey);
    return outcome;
}

}  // namespace Render
