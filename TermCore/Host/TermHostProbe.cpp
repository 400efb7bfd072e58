/*
 * Asks a host for its version and sessions in one exchange: the "welcome" answer triggers the
 * "list" request, and the "sessions" answer ends the exchange.
 */
#include "TermCore/Host/HostExchange.hpp"
#include "TermCore/Host/TermHostRefresh.hpp"

#include <mutex>

namespace Term::TermHostRefresh {

std::optional<ProbeAnswer> probe(const std::string& socket, double timeout) {
    // Guards the answer and the flag, which the frame callback writes and the end of this function
    // reads.
    std::mutex lock;
    ProbeAnswer answer;
    bool complete = false;
    HostExchange exchange{"term.probe", "probe", timeout, 0, {}};
    bool reached = exchange.run(socket, [&](TermConnection& connection, const TermFrame& frame, const auto& done) {
        if (frame.kind != TermFrame::Kind::control) return;
        const TermMessage& m = frame.message;
        if (m.op == "welcome") {
            {
                std::lock_guard hold(lock);
                answer.version = m.client;
                // The field has 16 bits: 65536 would wrap to 0, so a port out of range stays
                // absent.
                if (m.listenPort && *m.listenPort > 0 && *m.listenPort <= 65535)
                    answer.listenPort = static_cast<std::uint16_t>(*m.listenPort);
            }
            connection.send(TermFrame::control(controlMessage("list")));
        } else if (m.op == "sessions") {
            {
                std::lock_guard hold(lock);
                answer.sessions = m.sessions ? m.sessions->size() : 0;
                complete = true;
            }
            done();
        }
    });
    std::lock_guard hold(lock);
    // A "welcome" without "sessions" leaves the flag false, so no half-filled answer gets out.
    if (!reached || !complete) return std::nullopt;
    return answer;
}

}  // namespace Term::TermHostRefresh
