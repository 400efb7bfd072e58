/*
 * Saves the host's sessions and their screen replays in one folder and reads them back. save()
 * writes the screens, then the list, and last removes screen files that no listed session owns;
 * load() starts from the list and looks up each screen. Both check an id with namesFile() before
 * making a path of it and bound the replay with keptScreen().
 */
#include "TermCore/Host/TermSessionStore.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <set>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view screenSuffix = ".screen";
constexpr std::string_view attributeReset = "\x1b[0m";

// Whether `id` can name a file of its own in the folder.
bool namesFile(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

fs::path screenFile(const fs::path& directory, const std::string& id) {
    return directory / (id + std::string(screenSuffix));
}

}  // namespace

fs::path TermSessionStore::defaultDirectory() {
    return Paths::productData() / "term-sessions";
}

std::string TermSessionStore::keptScreen(std::string screen) {
    if (screen.size() <= screenLimit) return screen;
    // The tail starts at the first row start inside the last screenLimit bytes, less
    // room for the reset put in front of it.
    std::size_t from = screen.size() - (screenLimit - attributeReset.size());
    // The search begins one byte early so that a row starting exactly at `from` counts. For
    // 2097160 bytes `from` is 12: a newline at 11 leaves 2097148 bytes, which with the 4-byte
    // reset make exactly screenLimit.
    std::size_t newline = screen.find('\n', from - 1);
    // No row starts in the tail, so nothing is kept rather than part of a row.
    if (newline == std::string::npos) return {};
    std::string kept(attributeReset);
    kept.append(screen, newline + 1);
    return kept;
}

void TermSessionStore::save(const std::vector<SavedSession>& sessions,
                            const std::map<std::string, std::string>& screens) const {
    Files::createDirectories(directory, 0700);
    for (const SavedSession& s : sessions) {
        if (!namesFile(s.id)) continue;
        auto screen = screens.find(s.id);
        if (screen == screens.end()) continue;
        Files::writeAtomically(screenFile(directory, s.id), keptScreen(screen->second), 0600);
    }
    if (std::optional<std::string> json = Json::toJson(sessions, Json::Form::reference))
        Files::writeAtomically(directory / "sessions.json", *json, 0600);

    std::set<std::string> kept;
    for (const SavedSession& s : sessions)
        if (namesFile(s.id)) kept.insert(s.id + std::string(screenSuffix));
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    // The error_code forms do not throw: a folder that cannot be listed just ends the clean-up.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.ends_with(screenSuffix) && !kept.contains(name)) Files::remove(it->path());
    }
}

std::vector<std::pair<SavedSession, std::string>> TermSessionStore::load() const {
    std::vector<std::pair<SavedSession, std::string>> out;
    std::optional<std::string> json = Files::read(directory / "sessions.json");
    if (!json) return out;
    std::optional<std::vector<SavedSession>> sessions = Json::fromJson<std::vector<SavedSession>>(*json, Json::Form::reference);
    if (!sessions) return out;
    for (SavedSession& s : *sessions) {
        std::string screen;
        if (namesFile(s.id)) {
            // Cut again in case the file is over the limit; a replay already within it comes back
            // unchanged.
            if (std::optional<std::string> bytes = Files::read(screenFile(directory, s.id))) screen = keptScreen(std::move(*bytes));
        }
        // Moved only here, since the path above needs s.id.
        out.emplace_back(std::move(s), std::move(screen));
    }
    return out;
}

bool TermSessionStore::hasSavedSessions() const { return !load().empty(); }
