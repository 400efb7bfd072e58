/*
 * Converts the states of a ticket to and from their stored text, builds tickets and derives the
 * values that are computed rather than stored. Each state type has one name table that serves both
 * directions, so encoding and decoding cannot drift apart. Decoding goes through the parsing
 * function, which answers unknown text with an absent value, and turns that into a JsonError. The
 * derived values are computed afresh on each call from the ticket's current fields.
 */
#include "VantorCore/Queue/QueueTicket.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <algorithm>
#include <utility>

namespace {

// A new enumerator needs a row here to have a text. Changing a text makes stored tickets with the
// old one fail to decode.
constexpr std::pair<RemoteState, std::string_view> remoteNames[] = {
    {RemoteState::sending, "sending"},
    {RemoteState::running, "running"},
    {RemoteState::lost, "lost"},
    {RemoteState::returning, "returning"},
};

constexpr std::pair<QueueTicket::State, std::string_view> ticketStateNames[] = {
    {QueueTicket::State::waiting, "waiting"},
    {QueueTicket::State::running, "running"},
};

}  // namespace

std::string_view rawValue(RemoteState state) { return RawNames::nameOf(remoteNames, state); }

std::optional<RemoteState> remoteStateFrom(std::string_view raw) { return RawNames::valueOf(remoteNames, raw); }

void jsonEncode(Json::Writer& w, const RemoteState& state) { w.text(rawValue(state)); }

void jsonDecode(const Json::Value& v, RemoteState& state) {
    auto parsed = remoteStateFrom(v.asText());
    if (!parsed) throw Json::JsonError("unknown remote state");
    // Assigned only after the text was recognised, so a throw leaves the caller's state unchanged.
    state = *parsed;
}

std::string_view rawValue(QueueTicket::State state) { return RawNames::nameOf(ticketStateNames, state); }

std::optional<QueueTicket::State> QueueTicket::stateFrom(std::string_view raw) { return RawNames::valueOf(ticketStateNames, raw); }

void jsonEncode(Json::Writer& w, const QueueTicket::State& state) { w.text(rawValue(state)); }

void jsonDecode(const Json::Value& v, QueueTicket::State& state) {
    auto parsed = QueueTicket::stateFrom(v.asText());
    if (!parsed) throw Json::JsonError("unknown ticket state");
    state = *parsed;
}

// Several neighbouring parameters share a type, such as `forced` and `cancelled`, `silentSeconds`
// and `limitSeconds`, or `runner` and `runnerName`. Swapped arguments compile without an error, so
// keep to the order.
QueueTicket::QueueTicket(std::string id, std::int32_t holder, std::optional<std::int32_t> agent, std::string label,
                         std::string folder, State state, Date created, std::optional<Date> started,
                         std::optional<Date> leaseUntil, bool forced, bool cancelled, Date seen,
                         std::optional<bool> runsCommand, std::optional<std::int64_t> silentSeconds,
                         std::optional<std::int64_t> limitSeconds, std::optional<bool> remoteOK,
                         std::optional<std::vector<std::string>> needs, std::optional<std::string> runner,
                         std::optional<std::string> runnerName, std::optional<RemoteState> remoteState,
                         std::optional<std::int64_t> attempts, std::optional<std::string> guest)
    : id(std::move(id)),
      holder(holder),
      agent(agent),
      label(std::move(label)),
      folder(std::move(folder)),
      state(state),
      created(created),
      started(started),
      leaseUntil(leaseUntil),
      forced(forced),
      cancelled(cancelled),
      seen(seen),
      runsCommand(runsCommand),
      silentSeconds(silentSeconds),
      limitSeconds(limitSeconds),
      remoteOK(remoteOK),
      needs(std::move(needs)),
      runner(std::move(runner)),
      runnerName(std::move(runnerName)),
      remoteState(remoteState),
      attempts(attempts),
      guest(std::move(guest)) {}

// "/work/app//" gives "app", and "app" without a slash is returned whole.
std::string projectOfFolder(std::string_view folder) {
    if (folder.empty()) return {};
    std::string_view path = folder;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // The loop above keeps one character, so "//" arrives here as "/". Without this line the root
    // would give an empty name, like an absent folder.
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string QueueTicket::project() const { return projectOfFolder(folder); }

bool QueueTicket::needsSimulator() const {
    // The comparison is case-sensitive, and an absent list counts as no need.
    return needs && std::find(needs->begin(), needs->end(), "simulator") != needs->end();
}

// A rank shares its scale with creation times: 1005 gives a key between those of tickets created
// at 1000 and 1010 seconds.
double QueueTicket::order() const { return rank ? *rank : Clock::secondsSince1970(created); }

std::optional<std::int64_t> QueueTicket::silentMinutes() const {
    if (!silentSeconds) return std::nullopt;
    // 119 seconds give 1 and 59 give 0, which is distinct from the absent value for no limit.
    return *silentSeconds / 60;  // integer division truncates toward zero
}
