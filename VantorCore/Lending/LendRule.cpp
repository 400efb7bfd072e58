#include "VantorCore/Lending/LendRule.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <utility>

namespace {

constexpr std::pair<LendReason, std::string_view> lendReasonNames[] = {
    {LendReason::off, "off"},         {LendReason::onBattery, "onBattery"}, {LendReason::lidClosed, "lidClosed"},
    {LendReason::call, "call"},       {LendReason::hot, "hot"},             {LendReason::memory, "memory"},
    {LendReason::ownWork, "ownWork"}, {LendReason::busy, "busy"},           {LendReason::inUse, "inUse"},
    {LendReason::free, "free"},
};

// Own work above this share of the whole machine's CPU, in percent, keeps it from lending.
constexpr double busyPercent = 35.0;

// Seconds without input below which the owner counts as back at an unlocked machine.
constexpr double ownerBackIdle = 60.0;

LendState refused(LendReason reason) { return LendState{false, reason}; }

// Locked long enough, or idle at least the owner's threshold. An idle time that cannot
// be compared (not a number) counts as away.
bool ownerAway(const LendInputs& in) {
    if (in.screenLocked && in.secondsSinceLock >= LendRule::lockedAway) return true;
    double threshold = static_cast<double>(in.idleThresholdMinutes) * 60.0;
    return !(in.idleSeconds < threshold);
}

}  // namespace

std::string_view rawValue(LendReason reason) { return RawNames::nameOf(lendReasonNames, reason); }

std::optional<LendReason> lendReasonFrom(std::string_view raw) { return RawNames::valueOf(lendReasonNames, raw); }

void jsonEncode(Json::Writer& w, const LendReason& reason) { w.text(rawValue(reason)); }

void jsonDecode(const Json::Value& v, LendReason& reason) {
    auto parsed = lendReasonFrom(v.asText());
    if (!parsed) throw Json::JsonError("unknown lend reason");
    reason = *parsed;
}

namespace LendRule {

LendState state(const LendInputs& in) {
    if (!in.allowed) return refused(LendReason::off);
    if (!in.onAC) return refused(LendReason::onBattery);
    if (!in.lidOpen) return refused(LendReason::lidClosed);
    if (in.displayAssertion) return refused(LendReason::call);
    if (in.thermal != Thermal::nominal) return refused(LendReason::hot);
    if (in.memoryPressure != MemoryPressureLevel::normal) return refused(LendReason::memory);
    if (in.ownQueueBusy) return refused(LendReason::ownWork);
    if (in.otherCPUPercent > busyPercent) return refused(LendReason::busy);
    if (ownerAway(in)) return LendState{true, LendReason::free};
    return refused(LendReason::inUse);
}

bool mustGiveBack(const LendInputs& in) {
    return (in.idleSeconds < ownerBackIdle && !in.screenLocked) || !in.onAC || !in.lidOpen || in.displayAssertion ||
           in.thermal >= Thermal::serious || in.memoryPressure == MemoryPressureLevel::critical || in.ownQueueBusy;
}

}  // namespace LendRule
