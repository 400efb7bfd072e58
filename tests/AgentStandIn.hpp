#pragma once
// A stand-in for an AI agent, as the sampler knows one by its command name: a process
// named "claude" with two CPU-busy children named "busy", until the object goes (the
// children are continued first, so nothing is left stopped).

#include "ProcessName.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <sys/prctl.h>
#include <vector>

class AgentStandIn {
public:
    AgentStandIn()
        : child_([] {
              nameThisProcess("claude");
              for (int i = 0; i < 2; ++i) {
                  if (::fork() == 0) {
                      nameThisProcess("busy");
                      std::atomic<unsigned long> spins{0};
                      for (;;) spins.fetch_add(1, std::memory_order_relaxed);
                  }
              }
              pauseForever();
          }) {
        waitUntil([&] { return JobQueue::processTree(child_.pid(), JobQueue::parentTable()).size() == 3; }, patience);
        for (std::int32_t pid : JobQueue::processTree(child_.pid(), JobQueue::parentTable()))
            if (pid != child_.pid()) children_.push_back(pid);
        std::sort(children_.begin(), children_.end());
    }
    ~AgentStandIn() {
        for (std::int32_t pid : children_) ::kill(pid, SIGCONT);
    }
    AgentStandIn(const AgentStandIn&) = delete;
    AgentStandIn& operator=(const AgentStandIn&) = delete;

    std::int32_t pid() const { return child_.pid(); }
    const std::vector<std::int32_t>& children() const { return children_; }

    // Waits for the process to be stopped (a signal is taken when its process is next
    // scheduled, which a loaded machine delays); false after 30 s.
    bool stopped(std::int32_t pid) const { return waitUntil([&] { return processState(pid) == 'T'; }, patience); }
    // Waits for no child to be stopped; false after 30 s.
    bool childrenRun() const {
        return waitUntil([&] {
            return std::none_of(children_.begin(), children_.end(), [](std::int32_t p) { return processState(p) == 'T'; });
        }, patience);
    }

private:
    static constexpr double patience = 30;
    LiveChild child_;
    std::vector<std::int32_t> children_;
};
