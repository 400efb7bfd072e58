#pragma once
// Growing a paired machine's chart series from the statuses a viewer receives: a point
// per status in a sliding window, and load-level runs of one day.

#include "RemoteCore/Wire/RemoteMetrics.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"

namespace RemoteSeries {

// A status less than 1 s after the last point changes nothing. Otherwise its point is
// appended, points more than `windowSeconds` older than it are dropped, and a trace
// present notes the status (a missing trace stays missing).
void append(RemoteMetrics& metrics, const RemoteStatus& status, double windowSeconds);

// Extends the last run (same level, at most 30 s after its end; its reasons follow the
// status unless the level is "ok"), or closes it at the status's date and opens a run
// there; a status not after the last run's end changes nothing. Then trims.
void note(RemoteTrace& trace, const RemoteStatus& status);

// Keeps the runs that end, and the job starts, within one day before `newest`.
void trim(RemoteTrace& trace, Date newest);

}  // namespace RemoteSeries
