#pragma once
// What the runner watch asks of the link to one lending machine.

#include "RemoteCore/Wire/RunnerRecords.hpp"

#include <optional>

class RunnerOffering {
public:
    virtual ~RunnerOffering() = default;
    // Makes the link when there is none, asks for an offer and waits at most `timeout`
    // seconds for it; nothing when there is no link, no answer in time, an error answer or
    // a reply that does not decode.
    virtual std::optional<RunnerOfferReply> offer(double timeout) = 0;
    // Closes and forgets the link.
    virtual void close() = 0;
};
