#pragma once
// Waiting in a Qt test: the event loop runs (queued work, timers, bus objects of the
// test's own answer) until a condition holds or time runs out.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// How long a test waits for what normally comes at once: long enough for a sanitized
// build on a loaded two-core machine. Only a test that fails waits this long.
inline constexpr double eventPatience = 30;

// Runs the event loop until `done` or `seconds` have passed; whether `done` came.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = eventPatience) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the event loop until the work queued so far has run: queued calls, zero-time
// timers, layouts, and widgets a layout shows once the loop comes round. Work that
// queues further work is followed `rounds` deep. Whether it all came in time.
inline bool pumpQueued(int rounds = 5) {
    for (int round = 0; round < rounds; ++round) {
        auto reached = std::make_shared<bool>(false);
        QTimer::singleShot(0, [reached] { *reached = true; });
        if (!pumpUntil([reached] { return *reached; })) return false;
    }
    return true;
}

// Delivers at once the events posted so far and those they post in turn, `rounds` deep,
// without waiting for anything to come: the layouts a redraw asked for and the widgets a
// layout shows. A view grabbed after it is laid out as the loop lays it out before it
// paints.
inline void deliverPosted(int rounds = 10) {
    for (int round = 0; round < rounds; ++round) QCoreApplication::sendPostedEvents();
}
