#pragma once
// A queue for the queue views' tests: tickets in the test's data directory, each held by
// a real sleeping process so the monitor counts it as live, and a shared quiet monitor
// whose passes the test waits for.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "EventLoop.hpp"
#include "QuietMonitor.hpp"
#include "TavrinDesign/Renders.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Queue/QueueControls.hpp"
#include "VantorCore/Queue/JobQueue.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace queueScene {

// A process that sleeps until the object goes: the holder of a ticket.
class Sleeper {
public:
    Sleeper() : child_([] { ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr)); }) {}
    std::int32_t pid() const { return static_cast<std::int32_t>(child_.pid()); }

private:
    LiveChild child_;
};

inline Date ago(double seconds) {
    return Clock::now() - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

inline QueueTicket waiting(const std::string& id, double age, std::int32_t holder, std::string folder = "/work/app") {
    QueueTicket t;
    t.id = id;
    t.holder = holder;
    t.label = "build " + id;
    t.folder = std::move(folder);
    t.created = ago(age);
    t.seen = Clock::now();
    return t;
}

inline QueueTicket running(const std::string& id, double startedAgo, std::int32_t holder) {
    QueueTicket t = waiting(id, startedAgo + 45, holder);
    t.state = QueueTicket::State::running;
    t.started = ago(startedAgo);
    return t;
}

template <class F> QueueTicket with(QueueTicket t, F change) {
    change(t);
    return t;
}

inline void storeTickets(const std::vector<QueueTicket>& tickets) {
    JobQueue::change([&](std::vector<QueueTicket>& stored) { stored = tickets; });
}

inline std::vector<std::string> idsOf(const std::vector<QueueTicket>& tickets) {
    std::vector<std::string> ids;
    for (const QueueTicket& t : tickets) ids.push_back(t.id);
    return ids;
}

inline std::string fileText(const std::filesystem::path& file) { return Files::read(file).value_or(std::string()); }

// Waits until every pressed queue change has run.
inline bool controlsDone(double seconds = eventPatience) {
    return pumpUntil([] { return QueueControls::shared().pending() == 0; }, seconds);
}

// The shared monitor of a test, quiet, with passes the test starts and waits for.
class Scene {
public:
    Scene() {
        Monitor::Options o = quietMonitor();
        o.beep = [this] { ++beeps; };
        monitor = std::make_unique<Monitor>(std::move(o));
        QObject::connect(monitor.get(), &Monitor::changed, [this](Monitor::Published which) {
            if (which == Monitor::Published::snapshot) ++publishes;
        });
        pumpUntil([this] { return publishes > 0 && !monitor->sampling(); });
    }
    ~Scene() {
        if (monitor) monitor->willTerminate();
    }

    // One whole sampling pass, published, and the refreshes its listeners queued have run.
    bool pass() {
        pumpUntil([this] { return !monitor->sampling(); });
        const int before = publishes;
        monitor->tick();
        if (!pumpUntil([&] { return publishes > before && !monitor->sampling(); })) return false;
        return pumpQueued();
    }

    std::unique_ptr<Monitor> monitor;
    int publishes = 0;
    int beeps = 0;
};

// Renders a widget at twice its size, as the screen would.
inline bool renderTo(QWidget& widget, const QString& file) {
    pumpQueued();
    return TavrinDesignTest::saveDensePicture(widget, file);
}

}  // namespace queueScene
