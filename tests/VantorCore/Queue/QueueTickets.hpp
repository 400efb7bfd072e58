#pragma once
// Tickets for queue tests: built in code, held by this test process unless said otherwise.

#include "VantorCore/Queue/QueueTicket.hpp"

#include <string>
#include <unistd.h>
#include <vector>

namespace queuetest {

inline constexpr double base = 1'800'000'000.0;

inline Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// A waiting ticket created and seen `age` seconds before `base`.
inline QueueTicket waiting(const std::string& id, double age = 0) {
    QueueTicket t;
    t.id = id;
    t.holder = static_cast<std::int32_t>(::getpid());
    t.label = "build";
    t.folder = "/work/app";
    t.created = at(base - age);
    t.seen = at(base);
    return t;
}

// A ticket running here since `startedAgo` seconds before `base`.
inline QueueTicket running(const std::string& id, double startedAgo, bool loadSeen = true) {
    QueueTicket t = waiting(id, startedAgo + 10);
    t.state = QueueTicket::State::running;
    t.started = at(base - startedAgo);
    if (loadSeen) t.loadSeen = true;
    return t;
}

template <class F> QueueTicket with(QueueTicket t, F change) {
    change(t);
    return t;
}

inline std::vector<std::string> ids(const std::vector<QueueTicket>& tickets) {
    std::vector<std::string> out;
    for (const QueueTicket& t : tickets) out.push_back(t.id);
    return out;
}

}  // namespace queuetest

#include "VantorCore/Queue/JobQueue.hpp"

#include <filesystem>

namespace queuetest {

// Empties the queue of the data directory, for a test that sets up several queues in turn
// (each test starts with an empty data directory).
inline void freshQueue() {
    std::filesystem::path dir = JobQueue::directory();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    for (const auto& file : {JobQueue::queueURL(dir), JobQueue::historyURL(dir), JobQueue::weekHistoryURL(dir),
                             JobQueue::runnersURL(dir)}) {
        std::filesystem::remove_all(file, ignored);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
        if (entry.path().filename().string().rfind("queue.json.bad-", 0) == 0) std::filesystem::remove(entry.path(), ignored);
    }
}

// Writes the ticket list as queue.json, the way a change would.
inline void storeTickets(const std::vector<QueueTicket>& tickets) {
    JobQueue::change([&](std::vector<QueueTicket>& list) { list = tickets; });
}

}  // namespace queuetest
