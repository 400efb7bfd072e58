// The activity reader: what the agent of a session does, from the last lines of its
// transcript.

#include "SessionCore/Live/EntryFields.hpp"
#include "SessionCore/Live/LiveSessions.hpp"
#include "SessionCore/Live/TranscriptFile.hpp"
#include "VantorCore/Json/BoundedParse.hpp"
#include "VantorCore/Text/Trimmed.hpp"

#include <array>
#include <cstring>

namespace transcriptActivityFile {
namespace {

using nlohmann::json;
using namespace EntryFields;
using Entry = LiveSessions::Entry;

// Both markers are matched against the raw bytes of a line before it is parsed, so only this exact
// spelling, without a space after the colon, gets through. A nested object can hold the same
// bytes, which is why the functions below still test the parsed entry's own type.
constexpr std::string_view assistantMarker = R"("type":"assistant")";
constexpr std::string_view userMarker = R"("type":"user")";
// 256 KiB, 2 MiB and 16 MiB, in rising order because recentEntries stops at the first tail that
// yields something.
constexpr std::array<std::size_t, 3> tails{256U << 10, 2U << 20, 16U << 20};

bool holds(std::string_view line, std::string_view marker) {
    return ::memmem(line.data(), line.size(), marker.data(), marker.size()) != nullptr;
}

struct Tail {
    std::vector<Entry> entries;
    // Stays true when the file cannot be opened, so that recentEntries gives up after one try
    // instead of going through the longer tails.
    bool wholeFile = true;
};

// The assistant and user lines of the file's last `bytes` bytes; a line cut by the start
// of the tail is dropped.
Tail readTail(const std::filesystem::path& transcript, std::size_t bytes) {
    Tail tail;
    const std::optional<TranscriptFile> file = TranscriptFile::open(transcript);
    if (!file) return tail;
    // A file of 300 KiB read with a tail of 256 KiB starts at 44 KiB; one of 100 KiB starts at 0
    // and counts as whole.
    const std::uint64_t start = file->size() > bytes ? file->size() - bytes : 0;
    std::string data;
    for (std::uint64_t at = start; at < file->size();) {
        // A read may bring less than asked, so the loop goes on from where it ended. The 0 must
        // end it: a file that shrank after opening would otherwise keep it turning forever.
        const std::size_t got = file->readAt(at, static_cast<std::size_t>(file->size() - at), data);
        if (got == 0) break;
        at += got;
    }
    tail.wholeFile = start == 0;
    std::string_view rest(data);
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Nothing tells whether the tail began exactly at a line start, so its first line goes in
        // either case unless the tail starts at byte 0.
        const bool cut = first && !tail.wholeFile;
        first = false;
        if (line.empty() || cut) continue;
        if (!holds(line, assistantMarker) && !holds(line, userMarker)) continue;
        json entry = Json::parsedOrDiscarded(line);
        // A last line still being written is tried as well; if it does not parse to an object, it
        // is left out here.
        if (entry.is_object() && !isTrue(entry, "isSidechain")) tail.entries.push_back(std::move(entry));
    }
    return tail;
}

std::string_view trimmed(std::string_view text) { return Text::trimmedWhiteSpace(text); }

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

bool isUser(const Entry& entry) { return hasText(entry, "type", "user"); }

// A prompt of the user: a user line, not meta, whose content is text or holds no tool result.
bool isPrompt(const Entry& entry) {
    if (!isUser(entry) || isTrue(entry, "isMeta")) return false;
    const json* message = object(entry, "message");
    if (message == nullptr) return false;
    if (text(*message, "content") != nullptr) return true;
    const json* content = array(*message, "content");
    if (content == nullptr) return false;
    // One tool result or one part that is no object rejects the whole list: text with an image is
    // a prompt, text with a tool result is not. An empty list passes.
    for (const json& part : *content) {
        if (!part.is_object()) return false;
        if (hasText(part, "type", "tool_result")) return false;
    }
    return true;
}

struct ToolUse {
    std::ptrdiff_t entry = -1;
    std::string id;
    // An empty object when the tool use carries no input, so lookups of its members have an object
    // to search.
    json input = json::object();
};

bool namedAs(std::string_view name, std::string_view wanted) {
    if (name == wanted) return true;
    // Accepts a prefix ending in two underscores: "x__wrap_up" matches "wrap_up", "my_wrap_up"
    // does not. The size test comes first because the subtractions after it would wrap around on a
    // shorter name.
    return name.size() >= wanted.size() + 2 && name.substr(name.size() - wanted.size()) == wanted &&
           name.substr(name.size() - wanted.size() - 2, 2) == "__";
}

// The last tool use of that name, searching from the last entry and its last part.
std::optional<ToolUse> lastToolUse(const std::vector<Entry>& entries, std::string_view name) {
    // The test runs before the decrement, so the unsigned index reaches 0 without wrapping and an
    // empty list is never entered.
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (!hasText(entries[i], "type", "assistant")) continue;
        const json* content = contentList(entries[i]);
        if (content == nullptr) continue;
        for (std::size_t j = content->size(); j-- > 0;) {
            const json& part = (*content)[j];
            if (!hasText(part, "type", "tool_use")) continue;
            const std::string* partName = text(part, "name");
            if (partName == nullptr || !namedAs(*partName, name)) continue;
            ToolUse use;
            use.entry = static_cast<std::ptrdiff_t>(i);
            const std::string* id = text(part, "id");
            if (id != nullptr) use.id = *id;
            if (const json* input = object(part, "input")) use.input = *input;
            return use;
        }
    }
    return std::nullopt;
}

bool answered(const std::vector<Entry>& entries, const ToolUse& use) {
    // A result can only follow its use, so the search begins one entry after it.
    for (std::size_t i = static_cast<std::size_t>(use.entry) + 1; i < entries.size(); ++i) {
        const json* content = contentList(entries[i]);
        if (content == nullptr) continue;
        for (const json& part : *content)
            if (hasText(part, "type", "tool_result") && hasText(part, "tool_use_id", use.id)) return true;
    }
    return false;
}

bool interrupted(const Entry& entry) {
    // Only the start is compared, without a closing bracket, so marks that go on with further
    // words match too.
    constexpr std::string_view mark = "[Request interrupted by user";
    const json* message = object(entry, "message");
    if (message == nullptr) return false;
    if (const std::string* content = text(*message, "content")) return startsWith(*content, mark);
    const json* content = array(*message, "content");
    if (content == nullptr) return false;
    for (const json& part : *content) {
        const std::string* said = text(part, "text");
        // A part without "text" is tried by its "content", which covers a tool result whose
        // content is a plain string.
        if (said == nullptr) said = text(part, "content");
        if (said != nullptr && startsWith(*said, mark)) return true;
    }
    return false;
}

bool endsTurn(const Entry& entry) {
    if (!hasText(entry, "type", "assistant")) return false;
    const json* message = object(entry, "message");
    const std::string* reason = message == nullptr ? nullptr : text(*message, "stop_reason");
    if (reason == nullptr) return false;
    // Any other reason, "tool_use" among them, and a missing one leave the turn open, which
    // activity reports as working.
    return *reason == "end_turn" || *reason == "max_tokens" || *reason == "refusal" || *reason == "stop_sequence";
}

std::optional<std::string> firstQuestion(const json& input) {
    const json* questions = array(input, "questions");
    if (questions == nullptr || questions->empty() || !(*questions)[0].is_object()) return std::nullopt;
    const std::string* question = text((*questions)[0], "question");
    return question != nullptr ? std::optional<std::string>(*question) : std::nullopt;
}

}  // namespace
}  // namespace transcriptActivityFile

std::vector<LiveSessions::Entry> LiveSessions::recentEntries(const std::filesystem::path& transcript) {
    using namespace transcriptActivityFile;
    // Each try reads its tail afresh. A longer one is needed when the shorter holds no usable
    // entry, for example when a single line fills all of it.
    for (const std::size_t bytes : tails) {
        Tail tail = readTail(transcript, bytes);
        if (!tail.entries.empty() || tail.wholeFile) return std::move(tail.entries);
    }
    return {};
}

bool LiveSessions::isNoise(const Entry& entry) {
    using namespace transcriptActivityFile;
    if (!isUser(entry)) return false;
    if (isTrue(entry, "isMeta")) return true;
    const json* message = object(entry, "message");
    const std::string* content = message == nullptr ? nullptr : text(*message, "content");
    if (content == nullptr) return false;
    // Trimmed first, so that white space before the tag does not hide a command line.
    const std::string_view said = trimmed(*content);
    return startsWith(said, "<command-name>") || startsWith(said, "<local-command-");
}

LiveSessions::Activity LiveSessions::activity(const std::vector<Entry>& entries) {
    using namespace transcriptActivityFile;
    // Stays -1 when no prompt is among the entries; a tool use at index 0 then still counts as
    // later than the prompt.
    std::ptrdiff_t lastPrompt = -1;
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (isPrompt(entries[i])) {
            lastPrompt = static_cast<std::ptrdiff_t>(i);
            break;
        }
    }
    // An open question outranks whatever the last entry says. With the prompt at index 2 and the
    // question at 3, unanswered, the session waits; a newer prompt at 4 makes that question
    // obsolete. If the question's text cannot be read, the session is still waiting, only without
    // a text.
    if (const auto ask = lastToolUse(entries, "AskUserQuestion");
        ask && ask->entry > lastPrompt && !answered(entries, *ask))
        return {Activity::Kind::waiting, firstQuestion(ask->input)};
    // Must come before back(), which needs at least one entry.
    if (entries.empty()) return {};
    const Entry& last = entries.back();
    if (isUser(last) && interrupted(last)) return {Activity::Kind::done, std::nullopt};
    if (endsTurn(last)) {
        // A wrap_up from before the last prompt belongs to an earlier turn and must not make this
        // one wait. Unlike the question above, it counts even when its tool result is there.
        if (const auto wrapUp = lastToolUse(entries, "wrap_up"); wrapUp && wrapUp->entry > lastPrompt) {
            const std::string* ask = text(wrapUp->input, "ask");
            if (ask != nullptr && !trimmed(*ask).empty()) return {Activity::Kind::waiting, *ask};
        }
        return {Activity::Kind::done, std::nullopt};
    }
    // What remains is a turn under way: a prompt without a reply yet, a tool result, or an
    // assistant entry that does not end the turn.
    return {Activity::Kind::working, std::nullopt};
}
