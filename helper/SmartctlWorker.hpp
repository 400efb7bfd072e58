#pragma once
// The helper's smartctl runs: a thread of their own, one run at a time, so the socket loop
// keeps answering while a disk takes its time. A finished run is collected by the loop
// after the wake-up descriptor becomes readable.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SmartctlWorker {
public:
    struct Done {
        std::uint64_t client = 0;  // the asking link's serial number
        std::int64_t id = 0;       // the request's id
        bool ok = false;
        std::string message;       // smartctl's JSON, or why there is none
    };

    // `program`: the smartctl to run, an absolute path; `deadline` in seconds.
    SmartctlWorker(std::string program, double deadline);
    // Lets a run under way end (at most the deadline), drops the rest.
    ~SmartctlWorker();
    SmartctlWorker(const SmartctlWorker&) = delete;
    SmartctlWorker& operator=(const SmartctlWorker&) = delete;

    // Readable while finished runs wait to be collected.
    int wakeDescriptor() const { return wake_; }

    // Queues one run on `disk`, a name the caller has checked.
    void submit(std::uint64_t client, std::int64_t id, std::string disk);
    // The runs finished since the last call; clears the wake-up.
    std::vector<Done> collect();

private:
    struct Job {
        std::uint64_t client;
        std::int64_t id;
        std::string disk;
    };
    void work();
    Done perform(const Job& job) const;

    std::string program_;
    double deadline_;
    int wake_;
    std::mutex lock_;
    std::condition_variable queued_;
    std::deque<Job> jobs_;
    std::vector<Done> done_;
    bool stopping_ = false;
    std::thread thread_;
};
