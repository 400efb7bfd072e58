#pragma once
// The internet guard's ranking requests carried to the privileged helper over one
// connection: made on first use and made again after it broke. Requests go out in order,
// one at a time; a wish that arrives while another is out waits, and a newer wish
// replaces the one still waiting (whose completion is then told false). A request that
// fails, finds no helper or has no answer within the time limit completes with false,
// and the next waiting wish goes.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class NetGuardHelperRanking {
public:
    // How long a request may wait for its answer.
    static constexpr double answerWithin = 3.0;

    explicit NetGuardHelperRanking(std::filesystem::path socket, double timeout = answerWithin);
    // A wish still waiting or out is completed with false. May be called from a
    // completion: the sender's thread then ends on its own.
    ~NetGuardHelperRanking();
    NetGuardHelperRanking(const NetGuardHelperRanking&) = delete;
    NetGuardHelperRanking& operator=(const NetGuardHelperRanking&) = delete;

    // Asks that exactly these interfaces be ranked last. Returns at once; `completion` is
    // called once, on the sender's own thread, with whether the helper did it.
    void rank(std::vector<std::string> names, std::function<void(bool)> completion);
    // Waits up to `seconds` until no wish is waiting or out; whether that came.
    bool waitIdle(double seconds);

private:
    // What the sender's thread shares with its owner; it outlives an owner destroyed from
    // one of its completions.
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};
