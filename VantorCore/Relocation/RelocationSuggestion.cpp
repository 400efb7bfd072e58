// Agents' move proposals: one document each in the data directory's "moves" folders,
// written in the coder's reference form (dates as seconds since 2001).

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/Files.hpp"
#include "Platform/Random.hpp"
#include "VantorCore/Store/OwnerProposal.hpp"
#include "VantorCore/Store/RequestQueue.hpp"

#include <algorithm>

namespace Relocation {

namespace {

VantorStore::RequestQueue queue() { return VantorStore::RequestQueue::named("moves"); }

// Without a file path or an encoded document nothing is written, and the caller is not told.
void write(const Suggestion& s, const std::optional<fs::path>& file) {
    if (!file) return;
    std::optional<std::string> bytes = Json::toJson(s, Json::Form::reference);
    if (!bytes) return;
    Files::createDirectories(file->parent_path());
    Files::writeAtomically(*file, *bytes);
}

// The form that write() produces is tried first; nothing is returned when neither form fits.
std::optional<Suggestion> decoded(const std::string& bytes) {
    // Dates as seconds since 2001, or as ISO-8601 text from a writer of the store form.
    if (std::optional<Suggestion> s = Json::fromJson<Suggestion>(bytes, Json::Form::reference)) return s;
    return Json::fromJson<Suggestion>(bytes, Json::Form::store);
}

// No path, an unreadable file and an undecodable one all give nothing, so one damaged document
// does not stop pendingSuggestions from listing the others.
std::optional<Suggestion> read(const std::optional<fs::path>& file) {
    if (!file) return std::nullopt;
    std::optional<std::string> bytes = Files::read(*file);
    if (!bytes) return std::nullopt;
    return decoded(*bytes);
}

}  // namespace

// Builds the proposal in memory; it is stored once passed to suggest(), under a file named after
// the new id.
Suggestion Suggestion::make(std::vector<std::string> itemIDs, std::string reason) {
    Suggestion s;
    s.id = Random::uuid();
    s.created = Clock::now();
    s.itemIDs = std::move(itemIDs);
    s.reason = std::move(reason);
    s.status = "pending";
    return s;
}

void suggest(const Suggestion& s) { write(s, queue().pendingFile(s.id)); }

std::vector<Suggestion> pendingSuggestions() {
    std::vector<Suggestion> out;
    for (const fs::path& file : VantorStore::jsonFilesIn(queue().pending())) {
        std::optional<Suggestion> s = read(file);
        // The file name must match the id inside: "b.json" holding id "a" is skipped, so a copied
        // file cannot list the same proposal twice.
        if (s && file.filename() == s->id + ".json") out.push_back(std::move(*s));
    }
    // Oldest first; proposals with the same time keep the order in which their files were listed.
    std::stable_sort(out.begin(), out.end(), [](const Suggestion& a, const Suggestion& b) { return a.created < b.created; });
    return out;
}

void resolve(const Suggestion& s) { queue().resolveKeeping(s, Json::Form::reference, decoded); }

std::optional<Suggestion> suggestion(std::string_view id) {
    const VantorStore::RequestQueue q = queue();
    // The answered document is looked up first, so when both exist the caller gets the answer and
    // not the pending one.
    if (std::optional<Suggestion> answered = read(q.doneFile(id))) return answered;
    return read(q.pendingFile(id));
}

std::optional<Suggestion> expireStaleSuggestions(Date now) {
    return VantorStore::expireStale(queue(), Json::Form::reference, pendingSuggestions(), now, resolve);
}

}  // namespace Relocation
