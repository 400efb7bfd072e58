// Outside terminals for paired devices: tmux panes listed, read and typed into.

#include "TermCore/External/ExternalTerminals.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/RemoteAnswers.hpp"

namespace RemoteServices {

std::vector<ExternalSession> externalSessions() { return ExternalTerminals::sessions(TmuxClient::standard()); }

RemoteResult readExternal(const std::string& session) {
    if (std::optional<std::string> text = ExternalTerminals::read(TmuxClient::standard(), session)) {
        RemoteResult r;
        r.ok = true;
        r.message = *text;
        return r;
    }
    return result(false, "This session cannot be read (closed, or tmux is not running)",
                  "Не удалось прочитать сессию (закрыта, или tmux не запущен)",
                  "לא ניתן לקרוא את ההפעלה (היא סגורה, או ש-tmux לא פועל)");
}

RemoteResult sendExternal(const std::string& session, const std::string& text) {
    const bool sent = ExternalTerminals::send(TmuxClient::standard(), session, text);
    // The log names the kind of terminal typed into: the outside terminals here are tmux panes.
    VantorStore::log({Clock::now(), "owner", "terminal_input", 0, "tmux", "iPhone"});
    if (sent) return result(true, "Sent", "Отправлено", "נשלח");
    return result(false, "Not sent", "Не отправлено", "לא נשלח");
}

}  // namespace RemoteServices
