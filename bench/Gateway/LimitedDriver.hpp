#pragma once
// The gateway driver on a paired phone's folder, started under a descriptor limit, for the
// flood benchmarks: this process may meanwhile open as many descriptors as it is let (the
// floods hold their connections here), and the driver's lines are read as they come (a full
// pipe would hold its queue). The limit is given back and the driver ended at the end.

#include "Gateway/PairedPhone.hpp"
#include "ProgramLines.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace benchtools {

// This process's soft descriptor limit raised to its hard one, until the end.
struct AllDescriptors {
    rlimit was{};
    AllDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &was);
        rlimit raised{was.rlim_max, was.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    ~AllDescriptors() { ::setrlimit(RLIMIT_NOFILE, &was); }
    AllDescriptors(const AllDescriptors&) = delete;
    AllDescriptors& operator=(const AllDescriptors&) = delete;
    // True, the benchmark skipped with the reason, when a driver with `limit` cannot run here.
    bool refuses(benchmark::State& state, rlim_t limit) const {
        if (limit <= was.rlim_max) return false;
        state.SkipWithError(("the hard descriptor limit is " + std::to_string(was.rlim_max)).c_str());
        return true;
    }
};

class LimitedDriver {
public:
    LimitedDriver(const PairedPhone& paired, rlim_t limit)
        : driver_({"prlimit", "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit), "--", GATEWAY_DRIVER,
                   paired.socket, "--listen", "127.0.0.1", "--registry", (paired.folder / "registry").string(),
                   "--folder", (paired.folder / "remote").string()}) {
        using namespace std::chrono_literals;
        if (std::optional<std::string> listening = driver_.lineWith("\"listening\"", 30s))
            port_ = nlohmann::json::parse(*listening).at("port").get<std::uint16_t>();
        drain_ = std::thread([this] {
            while (driver_.line(std::chrono::hours(1))) {
            }
        });
    }
    ~LimitedDriver() {
        driver_.closeInput();
        driver_.wait();
        drain_.join();
    }
    LimitedDriver(const LimitedDriver&) = delete;
    LimitedDriver& operator=(const LimitedDriver&) = delete;

    // The listener's port; nothing, the benchmark skipped, when the driver did not listen.
    std::optional<std::uint16_t> port(benchmark::State& state) const {
        if (!port_) state.SkipWithError("the gateway driver did not listen");
        return port_;
    }
    pid_t pid() const { return driver_.pid(); }

private:
    ProgramLines driver_;
    std::optional<std::uint16_t> port_;
    std::thread drain_;
};

}  // namespace benchtools
