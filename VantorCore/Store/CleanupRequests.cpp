/*
 * Keeps cleanup proposals as files in a queue's pending and done folders and ages the pending
 * ones. Reads by id and the pending list share one check: the id has UUID form and the document
 * holds the id its file is named by, so a file copied under another name is passed over. The forms
 * without a queue argument work on the "cleanups" queue. Expiry relies on the pending list being
 * oldest first, which lets it stop at the first proposal still in time.
 */
#include "VantorCore/Store/CleanupRequests.hpp"

#include "Platform/BeneathFiles.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Store/OwnerProposal.hpp"

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace VantorStore {

namespace {

RequestQueue cleanups() { return RequestQueue::named("cleanups"); }

// The document `name` of `folder`, opened without following a link on the way or at
// the end; nothing when it is missing, not a plain file or does not decode.
std::optional<CleanupSuggestion> readProposal(const fs::path& folder, const std::string& name) {
    try {
        const BeneathFiles::Folder beneath(folder);
        BeneathFiles::Descriptor file = beneath.openForReading(name);
        std::optional<std::string> bytes = Files::readDescriptor(file.get(), Files::largestRead);
        if (!bytes) return std::nullopt;
        return Json::fromJson<CleanupSuggestion>(*bytes, Json::Form::store);
    } catch (const BeneathFiles::BeneathError&) {
        // A folder or file that cannot be opened counts as no proposal, so one bad file does not
        // end a listing.
        return std::nullopt;
    }
}

std::optional<CleanupSuggestion> filedUnderItsId(const fs::path& folder, std::string_view id) {
    // Checked before the id becomes part of a file name: hexadecimal digits and hyphens leave no
    // room for a slash or dots.
    if (!isUUID(id)) return std::nullopt;
    std::optional<CleanupSuggestion> found = readProposal(folder, std::string(id) + ".json");
    // isUUID takes either letter case but this comparison is exact, so an id written in another
    // case than the document's gives nothing.
    if (!found || found->id != id) return std::nullopt;
    return found;
}

}  // namespace

bool isUUID(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // isxdigit is undefined for negative values other than EOF, hence the cast for bytes above
        // 127.
        if (hyphen ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
}

void addCleanup(const CleanupSuggestion& suggestion) { addCleanup(cleanups(), suggestion); }

void addCleanup(const RequestQueue& queue, const CleanupSuggestion& suggestion) {
    if (isUUID(suggestion.id)) queue.add(suggestion);
}

std::vector<CleanupSuggestion> pendingCleanups(Date now) { return pendingCleanups(cleanups(), now); }

std::vector<CleanupSuggestion> pendingCleanups(const RequestQueue& queue, Date now) {
    std::vector<CleanupSuggestion> out;
    for (const fs::path& file : jsonFilesIn(queue.pending())) {
        std::optional<CleanupSuggestion> found = filedUnderItsId(queue.pending(), file.stem().string());
        if (!found) continue;
        // Changes the returned copy only; the file keeps its date.
        found->created = std::min(found->created, now);
        out.push_back(std::move(*found));
    }
    // Stable, so proposals that share a date, such as several clamped to `now`, keep the order of
    // the folder listing.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.created < b.created; });
    return out;
}

void resolveCleanup(const CleanupSuggestion& suggestion) { resolveCleanup(cleanups(), suggestion); }

void resolveCleanup(const RequestQueue& queue, const CleanupSuggestion& suggestion) {
    if (isUUID(suggestion.id)) queue.resolve(suggestion);
}

std::optional<CleanupSuggestion> cleanup(std::string_view id) { return cleanup(cleanups(), id); }

std::optional<CleanupSuggestion> cleanup(const RequestQueue& queue, std::string_view id) {
    if (auto answered = filedUnderItsId(queue.done(), id)) return answered;
    return filedUnderItsId(queue.pending(), id);
}

std::optional<CleanupSuggestion> expireStaleCleanups(Date now) { return expireStaleCleanups(cleanups(), now); }

std::optional<CleanupSuggestion> expireStaleCleanups(const RequestQueue& queue, Date now) {
    for (CleanupSuggestion& suggestion : pendingCleanups(queue, now)) {
        if (suggestion.status != "pending") continue;  // never changed again
        // The listed copy already has its date clamped, so the file is read again to learn whether
        // it lay ahead of `now`.
        const std::optional<CleanupSuggestion> asFiled = filedUnderItsId(queue.pending(), suggestion.id);
        if (asFiled && asFiled->created > now) queue.add(suggestion);  // dated ahead: now is its date from here on
        // At exactly 900 seconds a proposal is still returned; at 901 it is filed as expired and
        // the loop goes on to the next.
        if (Clock::secondsBetween(suggestion.created, now) <= proposalLifetime) return suggestion;
        suggestion.status = "expired";
        queue.resolve(suggestion);
    }
    return std::nullopt;
}

}  // namespace VantorStore
