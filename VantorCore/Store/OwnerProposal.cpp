/*
 * Encodes and decodes the members that proposal kinds share, and uses them to expire a proposal
 * whose own record does not decode.
 */
#include "VantorCore/Store/OwnerProposal.hpp"

#include "VantorCore/Store/ActionLog.hpp"

namespace VantorStore {

void jsonEncode(Json::Writer& w, const OwnerProposal& proposal) {
    w.beginObject();
    w.key("id");
    w.text(proposal.id);
    w.key("created");
    w.date(proposal.created);
    w.key("status");
    w.text(proposal.status);
    w.endObject();
}

void jsonDecode(const Json::Value& v, OwnerProposal& proposal) {
    std::optional<Json::Value> id = v.member("id");
    std::optional<Json::Value> created = v.member("created");
    if (!id || !created) throw Json::JsonError("a proposal needs an id and a creation date");
    proposal.id = id->asText();
    // Move proposals carry their date as seconds since 2001, the others as the form's.
    try {
        // The form's own date is tried first, and only when that throws is the value read as a
        // number; an error from the second reading goes on to the caller.
        proposal.created = created->asDate();
    } catch (const Json::JsonError&) {
        proposal.created = Clock::fromSecondsSinceReference(created->asReal());
    }
    std::optional<Json::Value> status = v.member("status");
    // A missing status and a null one both become empty text, which is not "pending".
    proposal.status = status && !status->isNull() ? status->asText() : std::string();
}

void expireAsFiled(const RequestQueue& queue, const OwnerProposal& proposal, Json::Form form) {
    // Works on a copy, so the caller's proposal keeps the status it had.
    OwnerProposal expired = proposal;
    expired.status = "expired";
    queue.resolveKeeping(expired, form,
                         [](const std::string& bytes) { return Json::fromJson<OwnerProposal>(bytes, Json::Form::store); });
    log(Action{Clock::now(), "vantor", "document_set_aside", 0, proposal.id + ".json",
               "could not be decoded; filed whole as expired"});
}

}  // namespace VantorStore
