#pragma once
// The serial queue a link works on: one thread of its own that runs the link's network work
// and its owner's callbacks one at a time, in order.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace Remote {

class LinkQueue {
public:
    // `name` names the thread (at most 15 bytes shown).
    static std::shared_ptr<LinkQueue> make(std::string name = "link");
    ~LinkQueue();
    LinkQueue(const LinkQueue&) = delete;
    LinkQueue& operator=(const LinkQueue&) = delete;

    // Runs `work` on the queue after everything handed to it before.
    void post(std::function<void()> work);
    // Runs `work` on the queue after `delay`; nothing when the queue ends first.
    void after(std::chrono::milliseconds delay, std::function<void()> work);
    // True on the queue's own thread.
    bool runsHere() const;

    struct Io;
    Io& io() { return *io_; }

private:
    LinkQueue();
    std::shared_ptr<Io> io_;  // the thread holds it too, so it may end the queue itself
};

}  // namespace Remote
