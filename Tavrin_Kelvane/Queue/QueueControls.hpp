#pragma once
// The owner's changes of the shared queue from the queue views: run now, remove, move and
// stop. Each waits for the queue's lock, which the command-line tool may hold, so they
// run on a thread of their own, one at a time in the order they were pressed, and the
// window keeps drawing meanwhile. A change that fails beeps, writes one line to standard
// error and changes nothing. After a move the shared monitor shows the queue as it is
// in the file at once.

#include "Platform/WorkQueue.hpp"
#include "VantorCore/Queue/JobQueue.hpp"

#include <QObject>

#include <atomic>
#include <functional>
#include <string>

class QueueControls : public QObject {
    Q_OBJECT

public:
    // How long a stopped job's processes have between TERM and KILL.
    static constexpr double stopGrace = 3.0;

    // The controls of this process, made on first use and kept as long as the
    // application object.
    static QueueControls& shared();

    explicit QueueControls(QObject* parent = nullptr);
    ~QueueControls() override;

    void runNow(const std::string& id);
    void remove(const std::string& id);
    void move(const std::string& id, JobQueue::Move move);
    void stop(const std::string& id);

    // Changes pressed and not finished yet.
    int pending() const { return pending_.load(); }

    // What a failed change sounds; empty: the desktop's beep.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

Q_SIGNALS:
    // One change has finished (or failed); on the GUI thread.
    void finished();

private:
    // Runs `change` on the controls' thread; `after` then runs on the GUI thread.
    void enqueue(std::function<std::function<void()>()> change);

    std::function<void()> beep_;
    std::atomic<int> pending_{0};
    // Last, so it is drained before the rest goes.
    SerialQueue queue_;
};
