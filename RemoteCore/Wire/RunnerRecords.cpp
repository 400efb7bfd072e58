#include "RemoteCore/Wire/RunnerRecords.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <utility>

namespace {

constexpr std::pair<RunnerOutcome, std::string_view> outcomes[] = {
    {RunnerOutcome::done, "done"},       {RunnerOutcome::failed, "failed"}, {RunnerOutcome::timedOut, "timedOut"},
    {RunnerOutcome::owner, "owner"},     {RunnerOutcome::stopped, "stopped"}, {RunnerOutcome::lost, "lost"},
    {RunnerOutcome::refused, "refused"},
};

}  // namespace

RunnerOfferReply RunnerOfferReply::make(bool free, std::string reason, std::vector<std::string> capabilities,
                                        std::string name, std::string version, std::int64_t guestCeilingMB) {
    RunnerOfferReply reply;
    reply.free = free;
    reply.reason = std::move(reason);
    reply.capabilities = std::move(capabilities);
    reply.name = std::move(name);
    reply.version = std::move(version);
    if (guestCeilingMB >= 1) reply.guestCeilingMB = guestCeilingMB;
    return reply;
}

std::string_view rawValue(RunnerOutcome outcome) { return RawNames::nameOf(outcomes, outcome); }

std::optional<RunnerOutcome> runnerOutcomeFrom(std::string_view raw) { return RawNames::valueOf(outcomes, raw); }

void jsonEncode(Json::Writer& w, const RunnerOutcome& outcome) { w.text(rawValue(outcome)); }

void jsonDecode(const Json::Value& v, RunnerOutcome& outcome) {
    std::optional<RunnerOutcome> read = runnerOutcomeFrom(v.asText());
    if (!read) throw Json::JsonError("unknown runner outcome");
    outcome = *read;
}

RunnerJobExit RunnerJobExit::made(std::string id, RunnerOutcome outcome, std::optional<std::string> reason) {
    RunnerJobExit exit;
    exit.id = std::move(id);
    exit.outcome = outcome;
    exit.reason = std::move(reason);
    return exit;
}
