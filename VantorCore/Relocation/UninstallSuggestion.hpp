#pragma once
// An uninstall an agent proposes and the owner answers: one document per proposal in the
// data directory's "uninstalls" request folders, named by its id.

#include "Platform/Clock.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <cstdint>
#include <optional>
#include <string>

struct UninstallSuggestion {
    std::string id;  // upper-case UUID; also the file name without ".json"
    Date created;
    std::string reason;
    std::string appPath;
    std::string appName;
    std::string status;  // "pending", then "answered" or "expired"
    bool removed = false;
    std::optional<bool> deleted;  // set when answered after a removal
    std::int64_t bytes = 0;
    std::optional<Date> answeredAt;

    // A new pending proposal for `app`: fresh id, created now.
    static UninstallSuggestion make(std::string reason, const Uninstall::App& app);

    friend bool operator==(const UninstallSuggestion&, const UninstallSuggestion&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("created", self.created)("reason", self.reason)("appPath", self.appPath)(
            "appName", self.appName)("status", self.status)("removed", self.removed)("deleted", self.deleted)(
            "bytes", self.bytes)("answeredAt", self.answeredAt);
    }
};

namespace VantorStore {

// Files a proposal in "uninstalls/pending".
void addUninstall(const UninstallSuggestion& suggestion);
// The pending proposals that decode and are filed under their own id, oldest first.
std::vector<UninstallSuggestion> pendingUninstalls();
// Files the answered proposal in "uninstalls/done" and removes its pending file. What the
// stored proposal holds beyond the record stays: only the members the answer changed
// are set.
void resolveUninstall(const UninstallSuggestion& suggestion);
// The proposal of that id: the answered copy first, else the pending one; none for an
// id that cannot name a file.
std::optional<UninstallSuggestion> uninstall(std::string_view id);
// The monitor's expiry of uninstall proposals (expireStale): stale ones are filed
// "expired", those that do not decode as an UninstallSuggestion as they were stored; the
// oldest live one is returned.
std::optional<UninstallSuggestion> expireStaleUninstalls(Date now);

}  // namespace VantorStore
