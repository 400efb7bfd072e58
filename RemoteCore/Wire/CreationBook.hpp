#pragma once
// The one terminal creation a remote end keeps in flight: a number per request, the
// caller's ticket kept with it, and the answer to that number closing it.

#include <cstdint>
#include <optional>
#include <utility>

template <class Ticket> struct CreationBook {
    struct Pending {
        std::int64_t number = 0;
        Ticket ticket;

        friend bool operator==(const Pending&, const Pending&) = default;
    };

    std::optional<Pending> pending;
    // The number handed out last; numbers are never reused within one book.
    std::int64_t last = 0;

    bool busy() const { return pending.has_value(); }

    // The new request's number; nothing while another creation is in flight.
    std::optional<std::int64_t> begin(Ticket ticket) {
        if (pending) return std::nullopt;
        ++last;
        pending = Pending{last, std::move(ticket)};
        return last;
    }

    // True, and the book empty, when `number` is the one in flight; an answer to an
    // older or foreign number changes nothing.
    bool finish(std::int64_t number) {
        if (!pending || pending->number != number) return false;
        pending.reset();
        return true;
    }

    // The ticket in flight, if any; the book is empty afterwards.
    std::optional<Ticket> take() {
        std::optional<Ticket> ticket;
        if (pending) ticket = std::move(pending->ticket);
        pending.reset();
        return ticket;
    }

    void clear() { pending.reset(); }

    friend bool operator==(const CreationBook&, const CreationBook&) = default;
};
