#pragma once
// Waiting in a Qt test: the event loop runs (queued work, timers, bus objects of the
// test's own answer) until a condition holds or time runs out.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

// Runs the event loop until `done` or `seconds` have passed; whether `done` came.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 5) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
