#pragma once
// The finished jobs the queue pictures show: one record per demonstration ticket, made
// from the ticket at its position in the list and dated back from `now`.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <stdexcept>

namespace Render {

// A position the finished jobs have no outcome for (they have three).
class DemoRecordIndexError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// The record of `ticket` at position `index` (0, 1 or 2): it waited 100 + 300 × index
// seconds, ran 1800 + 300 × index seconds and ended 1800 + 600 × index seconds before
// `now`, done, failed with status 65 or removed. Throws DemoRecordIndexError for any
// other index.
QueueRecord demoQueueRecord(int index, const QueueTicket& ticket, Date now);

}  // namespace Render
