/*
 * Reads the owner's presence and the machine's condition from several system sources and puts a
 * fixed fallback in place of each one that gives no answer. read() combines the single readings
 * but asks for the session only once, so its lock and idle values belong to the same answer. The
 * lock memory is the only state that changes between calls, and mutex_ guards it. The system
 * queries run outside that mutex, so a slow program does not keep another reader waiting on it.
 */
#include "VantorCore/Lending/LendSensor.hpp"

#include "Platform/AcpiLid.hpp"
#include "Platform/Logind.hpp"
#include "Platform/ProgramPath.hpp"
#include "VantorCore/Readings/Battery.hpp"

#include <algorithm>
#include <utility>

namespace {

// A lock that holds the display awake; "sleep" or "shutdown" locks hold off other things.
constexpr std::string_view displayKind = "idle";

}  // namespace

LendSensor::Sources LendSensor::Sources::onThisMachine() {
    Sources s;
    s.loginctl = ProgramPath::find("loginctl");
    s.busctl = ProgramPath::find("busctl");
    return s;
}

LendSensor::LendSensor(Sources sources) : sources_(std::move(sources)) {}

LendSensor::Session LendSensor::session() const {
    Session s;
    std::optional<Logind::SessionHints> hints = Logind::sessionHints(sources_.loginctl, sources_.timeoutSeconds);
    // Without hints the session counts as unlocked and not idle, which idleFromHints turns into 0
    // idle seconds: the owner is taken to be present.
    if (!hints) return s;
    s.locked = hints->locked.value_or(false);
    s.idle = hints->idle.value_or(false);
    s.idleSinceMicros = hints->idleSinceMicros;
    return s;
}

double LendSensor::idleFromHints(bool idle, std::optional<std::uint64_t> idleSinceMicros, Date now) {
    // The hint is 0 while the session has never been idle.
    if (!idle || !idleSinceMicros || *idleSinceMicros == 0) return 0;
    // Microseconds become whole seconds plus a fraction: 1700000000250000 gives 1700000000.25, so
    // a `now` of 1700000060.25 yields 60 idle seconds. A hint later than `now` is raised to 0
    // below.
    double since = static_cast<double>(*idleSinceMicros / 1000000) + static_cast<double>(*idleSinceMicros % 1000000) / 1e6;
    return std::max(0.0, Clock::secondsSince1970(now) - since);
}

LendSensor::Readings LendSensor::read(Date now) {
    Readings r;
    Session s = session();
    r.screenLocked = s.locked;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The instant is replaced only on the first reading or when the lock state flips. If the
        // screen is first seen locked at second 100, that reading gives 0 and one at second 130
        // gives 30.
        if (!lockMemory_ || lockMemory_->locked != s.locked) lockMemory_ = LockMemory{s.locked, now};
        if (s.locked) r.secondsSinceLock = Clock::secondsBetween(lockMemory_->since, now);
    }
    r.idleSeconds = idleFromHints(s.idle, s.idleSinceMicros, now);
    r.onAC = onAC();
    r.lidOpen = lidOpen();
    r.displayAssertion = displayAssertion();
    r.thermal = thermal();
    return r;
}

bool LendSensor::screenLocked() const { return session().locked; }

double LendSensor::idleSeconds() const {
    Session s = session();
    return idleFromHints(s.idle, s.idleSinceMicros, sources_.clock());
}

bool LendSensor::onAC() const {
    std::optional<SensorReport::Battery> battery = Sensors::battery(sources_.sysRoot);
    // No battery reading counts as mains power, so a machine without a battery is not taken to be
    // running on one.
    return !battery || battery->onAC;
}

bool LendSensor::lidOpen() const { return !AcpiLid::closed(sources_.procRoot).value_or(false); }

bool LendSensor::displayAssertion() const {
    auto locks = Logind::inhibitors(sources_.busctl, sources_.timeoutSeconds);
    if (!locks) return false;
    return std::any_of(locks->begin(), locks->end(), [](const Logind::Inhibitor& i) { return i.holds(displayKind); });
}

bool LendSensor::displayAssertion(const std::set<std::int32_t>& excluding) const {
    if (excluding.empty()) return displayAssertion();
    auto locks = Logind::inhibitors(sources_.busctl, sources_.timeoutSeconds);
    // Without the list nobody can be left out: every process counts again.
    if (!locks) return displayAssertion();
    // One idle lock held outside the set is enough: with holders 40 and 50, excluding 40 alone
    // still gives true, excluding both gives false.
    return std::any_of(locks->begin(), locks->end(), [&](const Logind::Inhibitor& i) {
        if (!i.holds(displayKind)) return false;
        // A pid beyond the range of process ids cannot be one of the excluded.
        if (i.pid > static_cast<std::uint32_t>(INT32_MAX)) return true;
        return excluding.count(static_cast<std::int32_t>(i.pid)) == 0;
    });
}

std::optional<std::uint64_t> LendSensor::thermalPressure() const { return std::nullopt; }

std::string LendSensor::thermal() const {
    // The pressure level is absent on this system; the zones decide.
    return thermalLevel(thermalPressure(), machineThermalState(sources_.sysRoot));
}

std::string LendSensor::thermalWord(std::uint64_t pressure) {
    switch (pressure) {
        case 0: return "nominal";
        case 1: return "fair";
        case 2: return "serious";
        default: return "critical";
    }
}

std::string LendSensor::thermalWord(ThermalZones::State state) {
    switch (state) {
        case ThermalZones::State::nominal: return "nominal";
        case ThermalZones::State::fair: return "fair";
        case ThermalZones::State::critical: return "critical";
        default: return "serious";
    }
}

std::string LendSensor::thermalLevel(std::optional<std::uint64_t> pressure, ThermalZones::State state) {
    // A known pressure wins outright, even when it is milder: pressure 0 with a critical state
    // gives "nominal".
    return pressure ? thermalWord(*pressure) : thermalWord(state);
}

ThermalZones::State LendSensor::machineThermalState(const std::filesystem::path& sysRoot) {
    ThermalZones::State state = ThermalZones::state(sysRoot);
    // Unknown has to become nominal here, because thermalWord would turn it into "serious".
    return state == ThermalZones::State::unknown ? ThermalZones::State::nominal : state;
}
