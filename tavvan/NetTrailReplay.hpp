#pragma once
// `tavvan nettrail --replay EVENTS.jsonl [--dns LOG] [--hashes TSV] [--learning-hours H]
// [--asn TABLE] [--out DAY.json]`: runs a recording of flow events through the collector's
// flow handler, day book, owner table and name matcher, and prints what the collector would
// have booked and pushed. Uses no network and no key; writes no file but `--out`.

#include "tavvan/CommandLine.hpp"

namespace tavvan {

// 0 after the report, 1 for an empty recording, 2 for the usage text or no owner table.
int nettrailReplay(const CommandLine& line);

}  // namespace tavvan
