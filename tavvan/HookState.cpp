/*
 * Keeps one JSON object keyed by session id: load() fills it, entry() reads from it, answered()
 * updates and prunes it, and save() writes it out. load() accepts nothing but an object of
 * objects, and entry() and answered() rely on that when they look up members without checking the
 * type again.
 */
#include "tavvan/HookState.hpp"

#include "Platform/Files.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace Hook {

using nlohmann::json;

struct HookState::Document {
    json object = json::object();
};

namespace {

double numberMember(const json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_number() ? found->get<double>() : 0.0;
}

}  // namespace

std::filesystem::path HookState::file(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "hook-state.json";
}

HookState::HookState() : document_(std::make_unique<Document>()) {}
// Defined where Document is complete, since unique_ptr needs the full type to delete it.
HookState::~HookState() = default;
// A moved-from state has no document, so it may only be destroyed or assigned to.
HookState::HookState(HookState&&) noexcept = default;
HookState& HookState::operator=(HookState&&) noexcept = default;

HookState HookState::load(const std::filesystem::path& file) {
    HookState state;
    const std::optional<std::string> text = Files::read(file);
    if (!text) return state;
    // With exceptions turned off, broken text parses to a discarded value, which the object check
    // below turns into an empty state.
    json parsed = json::parse(*text, nullptr, false);
    if (!parsed.is_object()) return state;
    if (!std::all_of(parsed.begin(), parsed.end(), [](const json& value) { return value.is_object(); })) return state;
    state.document_->object = std::move(parsed);
    return state;
}

HookState::Entry HookState::entry(const std::string& session) const {
    Entry entry;
    const auto found = document_->object.find(session);
    if (found == document_->object.end()) return entry;
    const auto level = found->find("level");
    if (level != found->end() && level->is_string()) entry.level = level->get<std::string>();
    entry.time = numberMember(*found, "time");
    entry.silent = numberMember(*found, "silent");
    return entry;
}

void HookState::answered(const std::string& session, std::string_view bucket, bool warned, bool reminded,
                         double now) {
    json& entries = document_->object;
    json fresh = json::object();
    fresh["level"] = std::string(bucket);
    // Reads the old entry, so it has to run before that entry is replaced below; a new session
    // gets 0.
    fresh["time"] = warned ? now : entry(session).time;
    const auto old = entries.find(session);
    if (reminded) {
        fresh["silent"] = now;
    } else if (old != entries.end() && old->contains("silent")) {
        fresh["silent"] = (*old)["silent"];
    }
    entries[session] = std::move(fresh);
    for (auto it = entries.begin(); it != entries.end();) {
        // The later stamp decides: a session warned 90000 s ago but reminded 100 s ago stays. An
        // entry with neither stamp counts as 0 and is dropped in this same pass when `now` is
        // seconds since 1970.
        const double latest = std::max(numberMember(*it, "time"), numberMember(*it, "silent"));
        if (now - latest >= forgotten) {
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

// The default handler would throw on invalid UTF-8, for instance in a session id; this one writes
// a replacement character.
std::string HookState::text() const { return document_->object.dump(-1, ' ', false, json::error_handler_t::replace); }

bool HookState::save(const std::filesystem::path& file) const { return Files::writeAtomically(file, text()); }

}  // namespace Hook
