#pragma once
// The Russian sentence under a waiting job that says why the admission step holds it.

#include <cstdint>
#include <optional>
#include <string>

// The sentence for a ticket's `waitReason` and `waitCount` (absent counts as 0); none for
// no reason, for the simulator service (the row says that itself) and for any word the
// admission step does not store.
std::optional<std::string> waitReasonText(const std::optional<std::string>& reason, std::optional<std::int64_t> count);
