#pragma once
// A cleanup an agent proposes and the owner answers: one document per proposal in the
// data directory's "cleanups" request folders, named by its id.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CleanupSuggestion {
    std::string id;  // upper-case UUID; also the file name without ".json"
    Date created;
    std::string reason;                 // the agent's explanation, shown to the owner
    std::vector<std::string> itemIDs;   // the proposed items: the window's selection
    std::string status;                 // "pending", then "answered" or "expired"
    std::vector<std::string> cleaned;   // ids the owner's run cleaned
    std::int64_t freedBytes = 0;        // what that run freed
    std::optional<Date> answeredAt;     // absent while pending and for an expired one

    // A new pending proposal: fresh id, created now.
    static CleanupSuggestion make(std::string reason, std::vector<std::string> itemIDs);

    friend bool operator==(const CleanupSuggestion&, const CleanupSuggestion&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("created", self.created)("reason", self.reason)("itemIDs", self.itemIDs)("status", self.status)(
            "cleaned", self.cleaned)("freedBytes", self.freedBytes)("answeredAt", self.answeredAt);
    }
};
