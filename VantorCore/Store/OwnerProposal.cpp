#include "VantorCore/Store/OwnerProposal.hpp"

namespace VantorStore {

void jsonEncode(Json::Writer& w, const OwnerProposal& proposal) {
    w.beginObject();
    if (proposal.record) {
        for (const auto& [key, value] : proposal.record->members()) {
            if (key == "status") continue;
            w.key(key);
            value.writeTo(w);
        }
    } else {
        w.key("id");
        w.text(proposal.id);
        w.key("created");
        w.date(proposal.created);
    }
    w.key("status");
    w.text(proposal.status);
    w.endObject();
}

void jsonDecode(const Json::Value& v, OwnerProposal& proposal) {
    std::optional<Json::Value> id = v.member("id");
    std::optional<Json::Value> created = v.member("created");
    if (!id || !created) throw Json::JsonError("a proposal needs an id and a creation date");
    proposal.id = id->asText();
    // Move proposals carry their date as seconds since 2001, the others as ISO-8601 text.
    try {
        proposal.created = created->asDate();
    } catch (const Json::JsonError&) {
        proposal.created = Clock::fromSecondsSinceReference(created->asReal());
    }
    std::optional<Json::Value> status = v.member("status");
    proposal.status = status && !status->isNull() ? status->asText() : std::string();
    proposal.record = v;
}

std::optional<OwnerProposal> expireStaleProposals(const RequestQueue& queue, Date now) {
    for (OwnerProposal& proposal : queue.listPending<OwnerProposal>()) {
        if (Clock::secondsBetween(proposal.created, now) <= proposalLifetime) return proposal;
        proposal.status = "expired";
        queue.resolve(proposal);
    }
    return std::nullopt;
}

}  // namespace VantorStore
