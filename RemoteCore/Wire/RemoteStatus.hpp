/*
 * Gathers one machine's state at one moment into a plain record, with app rows, power and monitor
 * readings nested by value. Comparison hands two records to the shared JSON helper, and a single
 * field list pairs the members with their keys for whatever visitor walks it. RemoteSeries turns
 * the record into a chart point and a load-level run.
 */
#pragma once
// The status of a machine as paired devices show it.

#include "RemoteCore/Wire/RemoteMonitor.hpp"
#include "RemoteCore/Wire/RemoteNetGuard.hpp"
#include "RemoteCore/Wire/RemoteNetTrail.hpp"
#include "RemoteCore/Wire/RemoteStatusRows.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/RecordEquality.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The one-screen summary of a machine that paired devices show. Sizes in GiB.
struct RemoteStatus {
    // Chart points and runs are timed by this date, not by arrival, so a status dated no later
    // than the newest point adds nothing to the series.
    Date date{};  // when the status was built
    std::string macName;
    // RemoteSeries compares this text exactly: a value other than "ok" makes it look for reasons
    // to put on the run.
    std::string level;                   // "ok", "busy", "overloaded" or "critical"
    // The first entry becomes a run's reason when reasonsEn is missing or empty.
    std::vector<std::string> reasons;    // as stated for agents
    std::optional<std::int64_t> health;  // 0 to 100
    // Unlike this fraction, the cpu of an app or task row is a percentage of one core: 150 there
    // means one and a half cores.
    double cpu = 0;                      // fraction from 0 to 1
    double freeCores = 0;
    std::int64_t cores = 0;
    double memoryUsed = 0;
    double memoryTotal = 0;
    std::string pressure;  // "normal", "warning" or "critical"
    double swap = 0;
    double diskFree = 0;
    double diskTotal = 0;
    std::optional<double> cpuCelsius;
    // Rows give memory in MiB: 2048 there equals 2 in this record's GiB.
    std::vector<RemoteApp> apps;  // heaviest first
    std::vector<RemoteTask> aiTasks;
    std::optional<std::vector<std::string>> reasonsRu;
    std::optional<std::vector<std::string>> reasonsHe;
    // Without it a chart point keeps its network, disk, GPU and watts members as constructed.
    std::optional<RemoteMonitor> monitor;
    std::optional<std::vector<std::string>> reasonsEn;  // plain English for people
    std::optional<std::int64_t> queueRunning;
    std::optional<std::int64_t> queueWaiting;
    std::optional<std::int64_t> aiWaiting;
    std::optional<std::int64_t> aiWorking;
    std::optional<std::string> aiQuotaName;
    std::optional<std::int64_t> aiQuotaLeft;  // percent
    std::optional<bool> aiProposal;
    std::optional<bool> claudeRemote;
    std::optional<std::int64_t> claudeConnections;
    std::optional<Date> claudeLastCall;
    std::optional<std::string> vantorVersion;
    std::optional<std::string> meterStyle;  // "bars", "charts" or "dials"
    std::optional<std::vector<RemoteDiskTrouble>> diskTrouble;
    std::optional<RemotePower> power;
    std::optional<RemoteNetGuard> netGuard;
    std::optional<std::int64_t> freeSlots;
    std::optional<std::int64_t> slotCeiling;
    std::optional<RemoteNetTrail> nettrail;

    friend bool operator==(const RemoteStatus& a, const RemoteStatus& b) { return Json::sameRecord(a, b); }

    // Self is deduced, so one list serves const and mutable records alike. A new member has to be
    // added here too, or the visitor does not see it.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("macName", self.macName)("level", self.level)("reasons", self.reasons)(
            "health", self.health)("cpu", self.cpu)("freeCores", self.freeCores)("cores", self.cores)(
            "memoryUsed", self.memoryUsed)("memoryTotal", self.memoryTotal)("pressure", self.pressure)(
            "swap", self.swap)("diskFree", self.diskFree)("diskTotal", self.diskTotal)("cpuCelsius", self.cpuCelsius)(
            "apps", self.apps)("aiTasks", self.aiTasks)("reasonsRu", self.reasonsRu)("reasonsHe", self.reasonsHe)(
            "monitor", self.monitor)("reasonsEn", self.reasonsEn)("queueRunning", self.queueRunning)(
            "queueWaiting", self.queueWaiting)("aiWaiting", self.aiWaiting)("aiWorking", self.aiWorking)(
            "aiQuotaName", self.aiQuotaName)("aiQuotaLeft", self.aiQuotaLeft)("aiProposal", self.aiProposal)(
            "claudeRemote", self.claudeRemote)("claudeConnections", self.claudeConnections)(
            "claudeLastCall", self.claudeLastCall)("vantorVersion", self.vantorVersion)("meterStyle", self.meterStyle)(
            "diskTrouble", self.diskTrouble)("power", self.power)("netGuard", self.netGuard)(
            "freeSlots", self.freeSlots)("slotCeiling", self.slotCeiling)("nettrail", self.nettrail);
    }
};
