#pragma once
// The internet guard the pictures show: four links in order of preference (a cable, a
// wireless network, a paid phone link and a bridge that is not plugged in), the guard on
// the cable, and one failover to the phone and back an hour and 40 minutes ago.

#include "Platform/Clock.hpp"
#include "VantorCore/NetGuard/NetGuardConfig.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"

#include <vector>

namespace Render::NetGuardDemo {

NetGuardConfig config();
// The paid link's traffic: 48 MB this month ("2026-12") and in the current episode.
NetGuardUsage usage();
NetGuardStatus onPrimary();
// `status` after the guard left the cable and the wireless network for the paid link,
// 12 minutes before `now`.
NetGuardStatus onBackup(NetGuardStatus status, Date now);
std::vector<NetGuardHistoryEntry> history(Date now);

}  // namespace Render::NetGuardDemo
