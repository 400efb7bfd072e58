#include "TermCore/Host/FittedFrames.hpp"

namespace Term {

namespace {

std::size_t bodySize(const std::string& encoded) { return encoded.size() - 4; }

// A session's record as the list writes it.
std::size_t writtenSize(const TermSessionInfo& session) {
    std::optional<std::string> json = wireEncoder.encode(session);
    return json ? json->size() : 0;
}

void dropDetails(TermSessionInfo& session) {
    session.cwd.reset();
    session.foreground.reset();
    session.keep.reset();
    session.lastCommand.reset();
}

}  // namespace

std::string fittedControlFrame(TermMessage message, std::size_t limit) {
    std::string encoded = TermFrame::control(message).encoded();
    if (bodySize(encoded) <= limit) return encoded;
    if (message.sessions && !message.sessions->empty()) {
        std::vector<TermSessionInfo>& sessions = *message.sessions;
        // A record stands in the list as it is written alone: the body changes by what the
        // record's own text does.
        std::size_t body = bodySize(encoded);
        for (auto it = sessions.rbegin(); it != sessions.rend() && body > limit; ++it) {
            const std::size_t before = writtenSize(*it);
            dropDetails(*it);
            body = body - before + writtenSize(*it);
        }
        while (body > limit && !sessions.empty()) {
            body -= writtenSize(sessions.back()) + (sessions.size() > 1 ? 1 : 0);
            sessions.pop_back();
        }
        encoded = TermFrame::control(message).encoded();
        if (bodySize(encoded) <= limit) return encoded;
    }
    std::optional<std::string> session;
    if (message.session && message.session->size() <= 255) session = message.session;
    TermMessage tooLong = controlMessage("error", session);
    tooLong.error = "the answer does not fit in one frame";
    return TermFrame::control(tooLong).encoded();
}

}  // namespace Term
