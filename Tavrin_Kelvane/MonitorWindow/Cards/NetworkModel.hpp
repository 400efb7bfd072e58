#pragma once
// What the network and GPU cards show: the latency rows, bars and help, the look-up
// button's words, and the rows of each connection.

#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"
#include "VantorCore/Readings/Latency.hpp"
#include "VantorCore/Readings/NetworkConnection.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Cards {

std::vector<RowModel> latencyRows(const Latency& latency);
// Names the probe's hosts: the first with its operator, then the fallbacks.
std::string latencyHelp();

// One latency bar in a strip of `slots` slots: which slot, its height share and colour.
struct LatencyBar {
    std::size_t slot = 0;
    double height = 0;   // share of the strip's height, at least one point's worth is left to the view
    bool slow = false;   // above 150 ms: orange
    bool operator==(const LatencyBar&) const = default;
};
inline constexpr std::size_t latencySlots = 40;
// The top is the largest sample, at least 50 ms; the newest sample sits in the last slot.
std::vector<LatencyBar> latencyBars(const std::vector<double>& samples);

// "Узнать" without an address, "Обновить" with one.
std::string lookUpTitle(bool hasAddress);
std::string lookUpHelp();

// The rows of one connection; `connections` is how many the report lists.
std::vector<RowModel> connectionRows(const NetworkConnection& connection, std::size_t connections);

}  // namespace Cards
