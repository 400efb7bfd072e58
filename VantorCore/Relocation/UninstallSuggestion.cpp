/*
 * Builds proposals to remove an application and keeps them in the request queue named
 * "uninstalls", which the store functions open by that name on every call. A proposal starts out
 * pending, is added, can be listed or found by id, and ends when an answer or expiry resolves it.
 */
#include "VantorCore/Relocation/UninstallSuggestion.hpp"

#include "Platform/Random.hpp"
#include "VantorCore/Store/OwnerProposal.hpp"
#include "VantorCore/Store/RequestQueue.hpp"

UninstallSuggestion UninstallSuggestion::make(std::string reason, const Uninstall::App& app) {
    UninstallSuggestion s;
    s.id = Random::uuid();
    s.created = Clock::now();
    s.reason = std::move(reason);
    s.appPath = app.path;
    s.appName = app.name;
    s.status = "pending";
    return s;
}

namespace VantorStore {

namespace {

RequestQueue uninstalls() { return RequestQueue::named("uninstalls"); }

// Reads the same store form that resolveUninstall passes to resolveKeeping beside it; the two must
// stay equal or the stored copy no longer decodes.
std::optional<UninstallSuggestion> decoded(const std::string& bytes) {
    return Json::fromJson<UninstallSuggestion>(bytes, Json::Form::store);
}

}  // namespace

void addUninstall(const UninstallSuggestion& suggestion) { uninstalls().add(suggestion); }

std::vector<UninstallSuggestion> pendingUninstalls() { return uninstalls().listPending<UninstallSuggestion>(); }

void resolveUninstall(const UninstallSuggestion& suggestion) {
    uninstalls().resolveKeeping(suggestion, Json::Form::store, decoded);
}

std::optional<UninstallSuggestion> uninstall(std::string_view id) {
    return uninstalls().find<UninstallSuggestion>(id);
}

std::optional<UninstallSuggestion> expireStaleUninstalls(Date now) {
    return expireStale(uninstalls(), Json::Form::store, pendingUninstalls(), now, resolveUninstall);
}

}  // namespace VantorStore
