#pragma once
// The internet guard's ranking requests carried to the privileged helper over one
// connection: made on first use and made again after it broke. Requests go out in order,
// one at a time; a wish that arrives while another is out waits, and a newer wish
// replaces the one still waiting (whose completion is then told false). A request that
// fails, finds no helper or has no answer within the time limit completes with false,
// and the next waiting wish goes.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class FanHelperProtocol;

class NetGuardHelperRanking {
public:
    // How long a request may wait for its answer.
    static constexpr double answerWithin = 3.0;

    explicit NetGuardHelperRanking(std::filesystem::path socket, double timeout = answerWithin);
    // A wish still waiting or out is completed with false.
    ~NetGuardHelperRanking();
    NetGuardHelperRanking(const NetGuardHelperRanking&) = delete;
    NetGuardHelperRanking& operator=(const NetGuardHelperRanking&) = delete;

    // Asks that exactly these interfaces be ranked last. Returns at once; `completion` is
    // called once, on the sender's own thread, with whether the helper did it.
    void rank(std::vector<std::string> names, std::function<void(bool)> completion);
    // Waits up to `seconds` until no wish is waiting or out; whether that came.
    bool waitIdle(double seconds);

private:
    struct Wish {
        std::vector<std::string> names;
        std::function<void(bool)> completion;
    };
    using Clock = std::chrono::steady_clock;

    void run();
    // Sends `names` on the connection, made first when there is none; outside the lock.
    void send(const std::vector<std::string>& names, std::uint64_t serial);
    void answer(std::uint64_t serial, bool ok);

    std::filesystem::path socket_;
    Clock::duration timeout_;
    std::unique_ptr<FanHelperProtocol> helper_;  // touched only by the sender's thread

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Wish> waiting_;
    std::optional<Wish> out_;
    std::uint64_t serial_ = 0;  // the request out; answers to others are dropped
    std::optional<bool> answered_;
    Clock::time_point deadline_{};
    bool dropHelper_ = false;  // the connection broke or failed a request: make a new one
    std::uint64_t connection_ = 0;  // counts the connections made
    bool ending_ = false;
    std::thread thread_;
};
