#pragma once
// The four JSON forms of the system. Each stored file or answer uses exactly one.

#include <stdexcept>

namespace Json {

enum class Form {
    // Documents of the data directory: compact, keys sorted at every depth, dates as
    // ISO-8601 UTC text with whole seconds, "/" written as "\/", non-finite numbers refused.
    store,
    // Queue files: dates as numbers of seconds since 1970 with fraction.
    queue,
    // Files written with the reference-date convention: dates as seconds since 2001.
    reference,
    // Answers for agents: sorted keys, dates as ISO-8601 text, "/" not escaped.
    agent,
    // The wire form of answers for other programs and devices: compact, keys in the order
    // the record lists them, dates as ISO-8601 UTC text with whole seconds, "/" written as
    // "\/", non-finite numbers refused. Read back with ISO dates only, at most 64 levels
    // of nesting and 1,000,000 values.
    wire,
};

// The one error type of the JSON coder: malformed text, a missing member, a member of
// the wrong type, a value out of range.
struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace Json
