#pragma once
// The status card of this machine as paired devices show it: one snapshot turned into a
// `RemoteStatus`, with what the snapshot does not carry read from files at call time (the
// queue and its settings, the internet guard, today's network trail, the meter style).
// Never fails: a source that is missing or does not decode leaves its fields absent or at
// their stated values. Numbers that are not finite are left out or sent as 0. The eight
// assistant fields stay absent: the session host fills them.

#include "RemoteCore/Wire/RemoteStatus.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"
#include "VantorCore/NetTrail/KnownOwners.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"
#include "VantorCore/NetTrail/NetTrailHealth.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>
#include <string>
#include <vector>

namespace RemoteBuilders {

// The status of `snapshot` at `now` (its `date`), named `macName`.
RemoteStatus status(const VantorSnapshot& snapshot, const std::string& macName, Date now);

RemoteApp app(const AppGroup& group);
// The drives whose verdict is watch or fail, in verdict order; nothing when the extras
// hold neither NVMe drives nor external disks.
std::optional<std::vector<RemoteDiskTrouble>> diskTrouble(const std::optional<MonitorExtras>& extras);
// Today's trail from the files at `now`; nothing while the trail is off.
std::optional<RemoteNetTrail> netTrailToday(Date now);
RemoteNetTrail netTrail(const NetTrailDay& day, const std::optional<NetTrailHealth>& health,
                        const std::optional<KnownOwners>& known, Date now);
// "bars", "charts" or "dials" as stored, exactly; "bars" for anything else.
std::string meterStyle(const std::optional<std::string>& stored);

}  // namespace RemoteBuilders
