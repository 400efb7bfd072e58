/*
 * Runs one bounded conversation over a socket: the loop's thread delivers frames to the caller's
 * callback while the calling thread sleeps on a semaphore. The callback's "done" and the
 * connection's close both release it, so whichever comes first ends the wait.
 */
#include "TermCore/Host/HostExchange.hpp"

#include <chrono>
#include <semaphore>
#include <thread>

namespace Term {

bool HostExchange::run(const std::string& socket, const OnFrame& onFrame) const {
    return exchange(socket, onFrame) != Outcome::noHost;
}

HostExchange::Outcome HostExchange::exchange(const std::string& socket, const OnFrame& onFrame) const {
    // Declared before the loop: the loop's thread is joined before these go.
    std::counting_semaphore<> signal(0);
    std::function<void()> done = [&signal] { signal.release(); };
    EventLoop loop(loopName);
    std::shared_ptr<TermConnection> connection = TermConnection::connect(socket, loop);
    if (!connection) return Outcome::noHost;
    TermConnection* raw = connection.get();
    // A raw pointer, because a shared one captured here would make the connection own itself
    // through its callback.
    connection->onFrame = [&onFrame, &done, raw](TermFrame frame) { onFrame(*raw, frame, done); };
    connection->onClose = done;
    connection->start();
    TermMessage hello = controlMessage("hello");
    hello.client = client;
    connection->send(TermFrame::control(hello));
    for (const TermFrame& frame : requests) connection->send(frame);
    // Both times are in seconds, and the linger is slept after a timeout too, so a call can last
    // their sum.
    const bool settled = signal.try_acquire_for(std::chrono::duration<double>(timeout));
    if (linger > 0) std::this_thread::sleep_for(std::chrono::duration<double>(linger));
    connection->close();
    return settled ? Outcome::settled : Outcome::timedOut;
}

}  // namespace Term
