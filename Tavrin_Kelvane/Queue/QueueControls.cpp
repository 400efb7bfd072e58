/*
 * Carries each queue change from the GUI thread to a serial work queue and its outcome back. The
 * public methods wrap one JobQueue call in a function and give it to enqueue(), which counts it as
 * pending, runs it, and posts the result to this object's thread. There a failure is reported or
 * the returned follow-up runs, and then finished() is emitted.
 */
#include "Tavrin_Kelvane/Queue/QueueControls.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Queue/CoreFailure.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <exception>

QueueControls& QueueControls::shared() {
    static QPointer<QueueControls> controls;
    // The QPointer turns null when the application object deletes its children, so a later call
    // makes new controls instead of returning a dangling reference.
    if (!controls) controls = new QueueControls(QCoreApplication::instance());
    return *controls;
}

QueueControls::QueueControls(QObject* parent)
    : QObject(parent), queue_("vantor.queueops") {}

QueueControls::~QueueControls() = default;

void QueueControls::enqueue(std::function<std::function<void()>()> change) {
    ++pending_;
    const bool queued = queue_.async([this, change = std::move(change)] {
        std::function<void()> after;
        std::string failure;
        try {
            after = change();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // A queued call runs in the thread this object lives in, which keeps the follow-up and the
        // signal off the worker.
        QMetaObject::invokeMethod(
            this,
            [this, after = std::move(after), failure] {
                if (!failure.empty()) {
                    reportCoreFailure(failure, beep_);
                } else if (after) {
                    after();
                }
                // Lowered before the signal, so a slot that reads pending() no longer counts this
                // change.
                --pending_;
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
    // A change the queue did not take has no callback to lower the count, so it is lowered here;
    // finished() is not emitted for it.
    if (!queued) --pending_;
}

void QueueControls::runNow(const std::string& id) {
    enqueue([id] {
        JobQueue::runNow(id);
        return std::function<void()>();
    });
}

void QueueControls::remove(const std::string& id) {
    enqueue([id] {
        JobQueue::remove(id);
        return std::function<void()>();
    });
}

void QueueControls::move(const std::string& id, JobQueue::Move move) {
    enqueue([id, move] {
        JobQueue::move(id, move);
        // The queue is read again on the worker, right after the move; only the finished list
        // crosses to the GUI thread, where the monitor is looked up and may be absent.
        const Date now = Clock::now();
        std::vector<QueueTicket> tickets = JobQueue::shown(JobQueue::current(now), now);
        return std::function<void()>([tickets = std::move(tickets)] {
            if (Monitor* monitor = Monitor::shared()) monitor->showJobQueue(tickets);
        });
    });
}

void QueueControls::stop(const std::string& id) {
    enqueue([id] {
        // The time is taken when the change runs, which can be later than the press if earlier
        // changes were still in line.
        JobQueue::stop(id, stopGrace, Clock::now());
        return std::function<void()>();
    });
}
