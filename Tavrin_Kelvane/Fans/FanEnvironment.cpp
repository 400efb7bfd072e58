#include "Tavrin_Kelvane/Fans/FanEnvironment.hpp"

#include "Platform/SystemSleep.hpp"
#include "VantorCore/Fans/SystemdFanHelperService.hpp"
#include "VantorCore/Readings/Sensors.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <syslog.h>

#include <thread>

namespace FanEnvironment {

namespace {

// A Qt timer on the GUI thread; deleting the handle stops it.
class QtFanTimer final : public FanTimer {
public:
    QtFanTimer(double seconds, bool repeating, std::function<void()> work) : timer_(new QTimer) {
        timer_->setSingleShot(!repeating);
        timer_->setInterval(static_cast<int>(seconds * 1000));
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(work));
        timer_->start();
    }
    ~QtFanTimer() override {
        if (!timer_) return;
        timer_->stop();
        timer_->deleteLater();
    }

private:
    QPointer<QTimer> timer_;
};

// The machine slept when the clock that counts sleep ran ahead of the one that does not
// by more than this since the last look.
constexpr double sleepJump = 5.0;
constexpr double wakeCheckSeconds = 2.0;

// Hears of each wake from logind's announcement; while logind cannot be heard (no system
// bus, no logind), from the jump between the two clocks instead.
class WakeWatch final : public FanTimer {
public:
    explicit WakeWatch(std::function<void()> woke)
        : sleep_(SystemSleep::systemBusAddress(), nullptr,
                 [woke] { QMetaObject::invokeMethod(QCoreApplication::instance(), woke, Qt::QueuedConnection); }),
          gap_(Clock::bootSeconds() - Clock::monotonicSeconds()),
          clocks_(wakeCheckSeconds, true, [this, woke] {
              const double now = Clock::bootSeconds() - Clock::monotonicSeconds();
              const bool slept = now - gap_ > sleepJump;
              gap_ = now;
              if (slept && !sleep_.watching()) woke();
          }) {}

private:
    SystemSleep sleep_;
    double gap_;
    QtFanTimer clocks_;
};


}  // namespace

FanControllerEnvironment application(bool render) {
    FanControllerEnvironment env;
    env.now = Clock::now;
    env.main = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    };
    // Installing waits for the owner's password: it has a thread of its own each time.
    env.background = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
    env.timer = [](double seconds, bool repeating, std::function<void()> work) -> std::unique_ptr<FanTimer> {
        return std::make_unique<QtFanTimer>(seconds, repeating, std::move(work));
    };
    // Pictures are drawn without the helper: it is never reached at its socket.
    if (!render) {
        env.connect = [](std::function<void()> invalidated) {
            return connectFanHelper(std::string(FanHelperIDs::socketPath), std::move(invalidated));
        };
    }
    env.service = std::make_shared<SystemdFanHelperService>(SystemdFanHelperService::forThisApplication());
    env.readFans = [] { return Sensors::fans(); };
    env.defaults = [] { return UserDefaults::open("com.plorva.TavrinVantor"); };
    env.render = render;
    env.log = [](const std::string& line) { ::syslog(LOG_NOTICE, "%s", line.c_str()); };
    env.wakeWatch = [](std::function<void()> woke) -> std::unique_ptr<FanTimer> {
        return std::make_unique<WakeWatch>(std::move(woke));
    };
    return env;
}

std::unique_ptr<FanController> makeController(bool render) { return std::make_unique<FanController>(application(render)); }

}  // namespace FanEnvironment
