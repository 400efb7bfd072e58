/*
 * Builds the messages that carry no payload and prints log lines to standard error.
 */
#include "RemoteCore/Wire/RemotePayload.hpp"

#include <cstdio>

namespace RemotePayload {

// A string_view need not end in a null, so the precision bounds the print.
void logToStandardError(std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); }

Term::TermMessage bare(std::string_view op, std::optional<std::string> session) {
    Term::TermMessage m;
    m.op = std::string(op);
    m.session = std::move(session);
    return m;
}

Term::TermMessage unknownOp(std::string_view op) {
    Term::TermMessage m;
    m.op = "error";
    m.error = "unknown op " + std::string(op);
    return m;
}

}  // namespace RemotePayload
