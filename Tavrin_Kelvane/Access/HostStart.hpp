#pragma once
// Making sure the session host runs without making a window wait: `tavvan term-host` is
// started and waited for (up to its time-out) on a thread of its own, and the outcome is
// handed back on the GUI thread, only while `context` still lives.

#include <QObject>

#include <filesystem>
#include <functional>
#include <string>

namespace HostStart {

struct Launch {
    std::filesystem::path tool;  // `tavvan`
    std::string socket;          // empty: the session host's usual socket
    double timeout = 5.0;
};

// Returns at once; `done` hears whether a host answers, on the GUI thread, unless
// `context` was deleted meanwhile.
void onWorker(const Launch& launch, QObject* context, std::function<void(bool running)> done);

}  // namespace HostStart
