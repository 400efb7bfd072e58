#include "TermCore/Host/HostExchange.hpp"

#include <chrono>
#include <semaphore>
#include <thread>

namespace Term {

bool HostExchange::run(const std::string& socket, const OnFrame& onFrame) const {
    // Declared before the loop: the loop's thread is joined before these go.
    std::counting_semaphore<> signal(0);
    std::function<void()> done = [&signal] { signal.release(); };
    EventLoop loop(loopName);
    std::shared_ptr<TermConnection> connection = TermConnection::connect(socket, loop);
    if (!connection) return false;
    TermConnection* raw = connection.get();
    connection->onFrame = [&onFrame, &done, raw](TermFrame frame) { onFrame(*raw, frame, done); };
    connection->onClose = done;
    connection->start();
    TermMessage hello = controlMessage("hello");
    hello.client = client;
    connection->send(TermFrame::control(hello));
    (void)signal.try_acquire_for(std::chrono::duration<double>(timeout));
    if (linger > 0) std::this_thread::sleep_for(std::chrono::duration<double>(linger));
    connection->close();
    return true;
}

}  // namespace Term
