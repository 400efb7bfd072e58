/*
 * Stores permission requests as one JSON file each and lists those still waiting. record parses
 * the hook input, notes the transcript's current size and writes the file; pending later reads the
 * folder back, keeps the asks isOpen accepts and deletes the files of the others it looked at. The
 * folder is the only state the two sides share. An answer is never recorded as such: growth of the
 * transcript past the noted size is what ends an ask.
 */
#include "VantorCore/Companion/PermissionAsks.hpp"

#include "Platform/Files.hpp"
#include "Platform/Random.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Trimmed.hpp"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace PermissionAsks {

namespace fs = std::filesystem;

namespace {

// The member's text; none when it is missing or not a text.
std::optional<std::string> textMember(const Json::Value& object, std::string_view key) {
    std::optional<Json::Value> v = object.member(key);
    if (!v) return std::nullopt;
    try {
        return v->asText();
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
}

// At most `limit` + 1 bytes of a regular file, opened without following a link at its end.
std::optional<std::string> readSmall(const fs::path& file, std::size_t limit) {
    // O_NONBLOCK keeps the open from hanging on a named pipe, since the check for a regular file
    // can only come after it. O_NOFOLLOW makes the open fail if the last path component is a
    // symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::array<char, 16384> buffer{};
    while (ok && bytes.size() <= limit) {
        // Asking for one byte beyond the limit lets the caller tell a file of exactly `limit`
        // bytes from a larger one without reading the rest.
        const std::size_t wanted = std::min(buffer.size(), limit + 1 - bytes.size());
        const ssize_t n = ::read(fd, buffer.data(), wanted);
        // A read interrupted by a signal is repeated, not taken as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace

fs::path directory() { return VantorStore::directory() / "permission-asks"; }

std::optional<std::int64_t> fileSize(const std::string& path) {
    struct stat st{};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

std::string words(std::string_view tool, const Json::Value& input) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> keys{{{"Bash", "command"},
                                                                                        {"Edit", "file_path"},
                                                                                        {"Write", "file_path"},
                                                                                        {"MultiEdit", "file_path"},
                                                                                        {"Read", "file_path"},
                                                                                        {"NotebookEdit", "notebook_path"},
                                                                                        {"WebFetch", "url"},
                                                                                        {"WebSearch", "query"}}};
    for (const auto& [name, key] : keys)
        if (name == tool)
            if (auto value = textMember(input, key); value && !value->empty()) return *value;
    if (!input.members().empty()) {
        Json::Writer w(Json::Form::agent);
        input.writeTo(w);
        if (auto text = w.finish(true)) return *text;
    }
    return std::string(tool);
}

std::optional<PermissionAsk> parse(std::string_view input, Date now, const SizeOf& size) {
    std::optional<Json::Value> top;
    try {
        top = Json::Value::parse(input, Json::Form::agent);
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
    // A missing event name compares unequal, so it is rejected here as well.
    if (!top->isObject() || textMember(*top, "hook_event_name") != "PermissionRequest") return std::nullopt;
    PermissionAsk ask;
    ask.session = textMember(*top, "session_id").value_or("");
    ask.tool = textMember(*top, "tool_name").value_or("");
    if (ask.session.empty() || ask.tool.empty()) return std::nullopt;
    ask.transcript = textMember(*top, "transcript_path").value_or("");

    std::optional<Json::Value> toolInput = top->member("tool_input");
    // An empty object stands in for a missing or malformed input, which makes words() return the
    // tool's name.
    if (!toolInput || !toolInput->isObject()) toolInput = Json::Value::parse("{}", Json::Form::agent);
    const std::string text = words(ask.tool, *toolInput);
    if (ask.tool == "Bash")
        if (auto description = textMember(*toolInput, "description")) {
            std::string trimmed(Text::trimmedWhiteSpace(*description));
            if (!trimmed.empty()) ask.note = Text::shortened(trimmed, maxNote, "");
        }
    // The baseline isOpen compares against. An unknown size becomes 0, so a transcript that later
    // holds any bytes closes the ask.
    ask.offset = size(ask.transcript).value_or(0);
    ask.folder = textMember(*top, "cwd").value_or("");
    ask.text = Text::shortened(text, maxText, "");
    // Compares byte sizes before and after, because maxText counts characters and cannot be
    // compared with size().
    ask.cut = ask.text.size() != text.size();
    ask.agent = textMember(*top, "agent_type");
    ask.id = Random::uuid();
    ask.at = now;
    return ask;
}

std::optional<PermissionAsk> record(std::string_view input, Date now, const fs::path& folder, const SizeOf& size) {
    std::optional<PermissionAsk> ask = parse(input, now, size);
    if (!ask) return std::nullopt;
    std::error_code ignored;
    // The mode is set only when this call created the folder; an existing one keeps its own.
    // Errors are ignored here because a folder that cannot be used makes the write below fail.
    if (!fs::is_directory(folder, ignored) && fs::create_directories(folder, ignored))
        fs::permissions(folder, fs::perms::owner_all, ignored);
    std::optional<std::string> bytes = Json::toJson(*ask, Json::Form::queue);
    if (!bytes || !Files::writeAtomically(folder / (ask->id + ".json"), *bytes, 0600)) return std::nullopt;
    return ask;
}

bool isOpen(const PermissionAsk& ask, Date now, const SizeOf& size) {
    // An ask exactly 43200 seconds old is already over.
    if (Clock::secondsBetween(ask.at, now) >= maxAge) return false;
    std::optional<std::int64_t> grown = size(ask.transcript);
    // With 5000 bytes noted, a transcript of 5000 keeps the ask open and 5001 closes it. A
    // transcript whose size cannot be told closes it too.
    return grown && ask.offset >= *grown;
}

// Listing also cleans up: files are removed as a side effect, so this is not a read-only query.
std::vector<PermissionAsk> pending(Date now, const fs::path& folder, const SizeOf& size) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() >= 5 && name.ends_with(".json")) names.push_back(std::move(name));
    }
    // A failed listing returns before the loop below, so nothing is deleted on the strength of a
    // partial list.
    if (error) return {};
    // Sorted before the cut, because directory order is unspecified and the same names should be
    // chosen each time. Files past the first 200 are neither read nor deleted in this call.
    std::sort(names.begin(), names.end());
    if (names.size() > maxFiles) names.resize(maxFiles);

    std::vector<PermissionAsk> open;
    for (const std::string& name : names) {
        const fs::path file = folder / name;
        std::optional<PermissionAsk> ask;
        // The size check avoids opening a file known to be too large. The length is checked again
        // after reading, as the file may have grown or its size may have been unknown.
        if (std::optional<std::int64_t> bytes = size(file.string()); !bytes || *bytes <= maxFileBytes)
            if (auto text = readSmall(file, static_cast<std::size_t>(maxFileBytes));
                text && text->size() <= static_cast<std::size_t>(maxFileBytes))
                ask = Json::fromJson<PermissionAsk>(*text, Json::Form::queue);
        if (ask && isOpen(*ask, now, size)) {
            open.push_back(std::move(*ask));
        } else {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }
    std::sort(open.begin(), open.end(), [](const PermissionAsk& a, const PermissionAsk& b) {
        // The id settles equal dates, which keeps the order fixed from call to call.
        return a.at != b.at ? a.at < b.at : a.id < b.id;
    });
    return open;
}

}  // namespace PermissionAsks
