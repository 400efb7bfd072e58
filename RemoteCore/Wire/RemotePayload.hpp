#pragma once
// The envelope of the messages exchanged with paired devices: a payload record travels
// as wire-form JSON text in the control message's `data`.

#include "RemoteCore/HostProtocol/TermMessage.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace RemotePayload {

// Where the reason a payload was not read goes; standard error unless a caller says.
using Log = std::function<void(std::string_view)>;
void logToStandardError(std::string_view line);

// A message of `op` carrying `payload` (a record or a list of records) and `session`;
// every other field absent. A payload that cannot be written leaves `data` absent.
template <class T>
Term::TermMessage message(std::string_view op, const T& payload, std::optional<std::string> session = std::nullopt) {
    Term::TermMessage m;
    m.op = std::string(op);
    m.session = std::move(session);
    m.data = Term::wireEncoder.encode(payload);
    return m;
}

// A message of `op` without payload.
Term::TermMessage bare(std::string_view op, std::optional<std::string> session = std::nullopt);

// The error answer to a request no one answers: op "error", `error` "unknown op OP".
Term::TermMessage unknownOp(std::string_view op);

// The payload of `message` as a T; nothing when `data` is absent, is not UTF-8, passes
// the reader's bounds or does not decode as T. The reason is logged; nothing throws.
template <class T> std::optional<T> payload(const Term::TermMessage& message, const Log& log = logToStandardError) {
    if (!message.data) return std::nullopt;
    try {
        return Term::wireDecoder.decode<T>(*message.data);
    } catch (const Json::JsonError& e) {
        if (log) log("payload of " + message.op + " not read: " + e.what());
    }
    return std::nullopt;
}

}  // namespace RemotePayload
