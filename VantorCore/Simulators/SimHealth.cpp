/*
 * Turns probe outcomes into the next health record and moves that record to and from
 * sim-health.json. Both after() forms are pure transitions: they copy the record, change the copy
 * and return it, so a caller must keep the result and call save() itself. The service and each
 * device count their lost answers separately.
 */
#include "VantorCore/Simulators/SimHealth.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonWriter.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <cmath>
#include <utility>

namespace {

// One table serves encoding and decoding. The names are stored on disk, so after renaming one an
// existing record that holds it fails to decode.
constexpr std::pair<SimHealth::State, std::string_view> healthStateNames[] = {
    {SimHealth::State::ok, "ok"},
    {SimHealth::State::notResponding, "notResponding"},
    {SimHealth::State::unavailable, "unavailable"},
};

// What a lost answer leaves as the detail, with the time-out in whole seconds.
std::string noAnswerText() {
    // Truncating to an integer gives "15 s"; std::to_string on the double itself would print
    // 15.000000.
    return "simctl list gave no answer in " + std::to_string(static_cast<long long>(std::trunc(SimHealth::timeout))) + " s";
}

}  // namespace

std::string_view rawValue(SimHealth::State state) { return RawNames::nameOf(healthStateNames, state); }

void jsonEncode(Json::Writer& w, const SimHealth::State& state) { w.text(rawValue(state)); }

void jsonDecode(const Json::Value& v, SimHealth::State& state) {
    std::optional<SimHealth::State> parsed = RawNames::valueOf(healthStateNames, v.asText());
    if (!parsed) throw Json::JsonError("unknown simulator service state");
    state = *parsed;
}

// The clock's dates end about 292 years from 1970 either way, and the queue coder reads
// dates within 9e9 seconds of 1970; the earliest of those stands for the distant past.
Date SimHealth::distantPast() { return Clock::distantPast(); }

// The belief lapses by age: with stale at 600, a record checked 599 s ago still counts and one
// checked 600 s ago does not.
bool SimHealth::believedDown(Date now) const {
    return state == State::notResponding && Clock::secondsBetween(checked, now) < stale;
}

std::optional<SimHealth::Device> SimHealth::deviceDown(const std::string& udid) const {
    auto found = devices.find(udid);
    if (found == devices.end() || !found->second.down) return std::nullopt;
    return found->second;
}

SimHealth SimHealth::after(const Outcome& outcome, Date now) const {
    SimHealth next = *this;
    next.checked = now;
    switch (outcome.kind) {
    case Outcome::Kind::answered:
        next.state = State::ok;
        next.since.reset();
        next.misses = 0;
        next.detail.reset();
        break;
    case Outcome::Kind::failed:
        // Tests the old state, so repeated failures keep the time of the first one in since.
        if (state != State::unavailable) next.since = now;
        next.state = State::unavailable;
        next.misses = 0;
        next.detail = outcome.text;
        break;
    case Outcome::Kind::noAnswer:
        // From 0 misses, the first lost answer gives 1 and leaves the state alone, the second
        // gives 2 and sets notResponding with since at now, and a third only raises the count.
        next.misses = misses + 1;
        next.detail = noAnswerText();
        // One lost answer only counts; the second in a row marks the service down.
        if (next.misses >= 2 && state != State::notResponding) {
            next.state = State::notResponding;
            next.since = now;
        }
        break;
    }
    return next;
}

SimHealth SimHealth::after(const std::string& udid, const std::string& name, const Outcome& outcome, Date now) const {
    SimHealth next = *this;
    // Creates an entry with zero misses for a udid not seen before.
    Device& device = next.devices[udid];
    device.checked = now;
    device.name = name;
    // Only silence counts against a device. A reported error is still a reply, so it clears the
    // misses and the down mark just as success does.
    if (outcome.kind == Outcome::Kind::noAnswer) {
        device.misses += 1;
        if (device.misses >= 2 && !device.down) {
            device.down = true;
            device.since = now;
        }
    } else {
        device.misses = 0;
        device.down = false;
        device.since.reset();
    }
    return next;
}

void SimHealth::save() const { save(VantorStore::directory()); }

void SimHealth::save(const std::filesystem::path& dataDirectory) const {
    Files::createDirectories(dataDirectory);
    std::optional<std::string> text = Json::toJson(*this, Json::Form::queue);
    // A record that cannot be encoded leaves the earlier file untouched.
    if (!text) return;
    Files::writeAtomically(dataDirectory / "sim-health.json", *text);
}

std::optional<SimHealth> SimHealth::load() { return load(VantorStore::directory()); }

std::optional<SimHealth> SimHealth::load(const std::filesystem::path& dataDirectory) {
    std::optional<std::string> text = Files::read(dataDirectory / "sim-health.json");
    if (!text) return std::nullopt;
    return Json::fromJson<SimHealth>(*text, Json::Form::queue);
}
