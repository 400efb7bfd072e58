#pragma once
// Keeps the queue's runner offers current: every round asks each configured lending
// machine, at the same time, whether it would take a job now, and replaces the offers file
// with one offer per machine in the configuration's order ("no link" for a machine that did
// not answer). Links stay open from one round to the next while a machine's entry does not
// change; an inactive configuration closes them all and writes the empty list once.

#include "TermCore/Runners/RunnerOffering.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "VantorCore/Queue/RunnerOffer.hpp"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RunnerWatch {
public:
    struct Parts {
        std::function<RunnersConfig()> config;
        std::function<std::unique_ptr<RunnerOffering>(const RunnerTarget&)> makeClient;
        std::function<Date()> now;
        std::function<void(const std::vector<RunnerOffer>&)> save;
    };

    // The stored configuration, a runner client per machine with this machine's viewer key
    // and name, the wall clock and the queue's offers file.
    static Parts standard();

    explicit RunnerWatch(Parts parts = standard());
    ~RunnerWatch();
    RunnerWatch(const RunnerWatch&) = delete;
    RunnerWatch& operator=(const RunnerWatch&) = delete;

    // Seconds between rounds and the wait for one machine's answer once linked; change them
    // before `start`.
    double interval = 15.0;
    double offerTimeout = 5.0;

    // Runs a round now and then every `interval` seconds on a thread of the watch's own;
    // nothing when started already.
    void start();
    // Ends the rounds and closes every link; the offers file stays as it is.
    void stop();
    // Runs one round and returns once its offers are saved.
    void refresh();

private:
    void round();
    void timerLoop();

    Parts parts_;
    std::mutex roundMutex_;  // rounds never overlap; guards clients_ and wroteEmpty_
    struct Kept {
        RunnerTarget target;
        std::unique_ptr<RunnerOffering> client;
    };
    std::map<std::string, Kept> clients_;
    bool wroteEmpty_ = false;

    std::mutex timerMutex_;
    std::condition_variable timerWake_;
    bool stopping_ = false;
    std::thread timer_;
};
