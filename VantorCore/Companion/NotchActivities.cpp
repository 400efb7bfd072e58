/*
 * Keeps a short list of progress lines in a JSON file that several processes may change. start,
 * update and end check their input and then hand a change to edit, which locks, loads, drops
 * expired lines, applies the change and saves the list. current only reads and sorts its own copy.
 * Bad input or an unknown id comes back as a Refusal, while a failed save is thrown as NotchError.
 */
#include "VantorCore/Companion/NotchActivities.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Random.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Trimmed.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unicode/uchar.h>

std::string_view stateWord(NotchActivity::State state) {
    switch (state) {
    case NotchActivity::State::running: return "running";
    case NotchActivity::State::done: return "done";
    case NotchActivity::State::failed: return "failed";
    }
    return "running";
}

void jsonEncode(Json::Writer& w, const NotchActivity::State& state) { w.text(stateWord(state)); }

// Compares against stateWord, so reading and writing share one spelling; the match is exact, and
// "Done" throws. A new state has to join the list in this loop, or its lines could be written but
// not read back.
void jsonDecode(const Json::Value& v, NotchActivity::State& state) {
    const std::string word = v.asText();
    for (auto s : {NotchActivity::State::running, NotchActivity::State::done, NotchActivity::State::failed}) {
        if (stateWord(s) == word) {
            state = s;
            return;
        }
    }
    throw Json::JsonError("unknown state \"" + word + "\"");
}

namespace NotchActivities {

namespace {

using Lines = std::vector<NotchActivity>;

Date later(Date date, double seconds) { return Clock::fromSecondsSince1970(Clock::secondsSince1970(date) + seconds); }

// Holds a life between one minute and one day: 5 becomes 60 and 100000 becomes 86400.
double bounded(double life) { return std::clamp(life, shortestLife, longestLife); }

[[noreturn]] void failWrite(const std::filesystem::path& file, int error) {
    throw NotchError("could not write " + file.filename().string() + ": " + std::strerror(error));
}

// The lines for a change: a missing file has none; a file that is there but does not
// decode is set aside first, so the rewrite keeps what may still be recovered.
Lines linesForChange(const std::filesystem::path& file) {
    // Cleared so that an older error is not taken for the reason this read failed.
    errno = 0;
    std::optional<std::string> bytes = Files::read(file);
    if (!bytes) {
        const int error = errno;
        // No file yet is the normal first use. An error that Files::refused does not accept is
        // thrown below, because going on with an empty list would overwrite lines that merely
        // could not be read.
        if (error == ENOENT) return {};
        if (!Files::refused(error)) failWrite(file, error);
        // Something that is not a file to read stands there: writeAtomically moves it aside.
        return {};
    }
    if (std::optional<Lines> lines = Json::fromJson<Lines>(*bytes, Json::Form::queue)) return *lines;
    // If the undecodable file cannot be moved away, the change stops here, before the rewrite
    // would replace it.
    if (!VantorStore::setAside(file)) failWrite(file, errno);
    return {};
}

// One locked read-change-write: expired lines go, `change` runs, the list is saved.
template <class Change> Outcome edit(const std::filesystem::path& file, Date now, Change change) {
    std::filesystem::path lockFile = file;
    // "notch-activities.json" is guarded by "notch-activities.lock". The lock needs a file of its
    // own because the data file is replaced as a whole on each save.
    lockFile.replace_extension(".lock");
    // Declared outside the try block so that the lock is held until edit returns, across the read,
    // the change and the write.
    std::optional<Files::FileLock> lock;
    try {
        lock.emplace(Files::FileLock::acquire(lockFile));
    } catch (const Files::FileError&) {
        failWrite(file, errno);  // an unlocked write could undo another writer's change
    }
    Lines lines = linesForChange(file);
    // A line whose expiry equals `now` is already gone. This runs before the change, so update and
    // end cannot bring an expired line back.
    std::erase_if(lines, [&](const NotchActivity& line) { return line.expires <= now; });
    // The list is saved even when the change returns a Refusal; the file then only loses its
    // expired lines.
    Outcome outcome = change(lines);
    const std::optional<std::string> bytes = Json::toJson(lines, Json::Form::queue);
    if (!bytes) throw NotchError("could not write " + file.filename().string() + ": a time is out of range");
    if (!Files::writeAtomically(file, *bytes, 0644)) failWrite(file, errno);
    return outcome;
}

// An absent percent is fine, as are 0 and 100 themselves; -1 and 101 are refused.
bool badPercent(std::optional<std::int64_t> percent) { return percent && (*percent < 0 || *percent > 100); }

// Skips ended lines, so update or end on a line that is already done or failed yields
// Refusal::unknown. The pointer leads into `lines` and holds only until elements are added or
// removed.
NotchActivity* runningLine(Lines& lines, const std::string& id) {
    for (NotchActivity& line : lines)
        if (line.id == id && line.state == NotchActivity::State::running) return &line;
    return nullptr;
}

}  // namespace

std::filesystem::path url() { return VantorStore::directory() / "notch-activities.json"; }

std::string clean(std::string_view text) {
    std::string spaced;
    while (!text.empty()) {
        const Utf8::Decoded scalar = Utf8::decodeFirst(text);
        const auto type = u_charType(static_cast<UChar32>(scalar.value));
        // Replacing comes before trimming, so a tab or line feed at either end disappears too:
        // "\tBuild\n" becomes " Build " and then "Build". A malformed sequence turns into the
        // replacement character U+FFFD. Text made up of control characters alone ends up empty.
        if (scalar.wellFormed && (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR)) spaced.push_back(' ');
        else if (scalar.wellFormed) spaced.append(text.substr(0, scalar.length));
        else spaced.append("\xEF\xBF\xBD");
        text.remove_prefix(scalar.length);
    }
    return Text::clipped(Text::trimmedSpaces(spaced), longestText, "");
}

std::vector<NotchActivity> current(Date now, const std::filesystem::path& file) {
    Lines lines;
    if (std::optional<std::string> bytes = Files::read(file))
        lines = Json::fromJson<Lines>(*bytes, Json::Form::queue).value_or(Lines{});
    // Filters the copy in memory only; expired lines stay in the file until the next edit.
    std::erase_if(lines, [&](const NotchActivity& line) { return line.expires <= now; });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const NotchActivity& a, const NotchActivity& b) { return a.started > b.started; });
    return lines;
}

Outcome start(const std::optional<std::string>& id, std::string_view title, const std::optional<std::string>& detail,
              std::optional<std::int64_t> percent, std::optional<double> life, Date now,
              const std::filesystem::path& file) {
    NotchActivity line;
    line.title = clean(title);
    // Tested after cleaning, so a title of blanks is refused as well. Both refusals return before
    // the lock is taken and leave the file alone.
    if (line.title.empty()) return Refusal::noTitle;
    if (badPercent(percent)) return Refusal::badPercent;
    line.id = clean(id.value_or(""));
    // A missing id, or one that is empty after cleaning, is replaced by the first eight characters
    // of a UUID in lower case. The caller learns it from the returned line and needs it for update
    // and end.
    if (line.id.empty()) {
        line.id = Random::uuid().substr(0, 8);
        std::transform(line.id.begin(), line.id.end(), line.id.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    if (detail) line.detail = clean(*detail);
    line.percent = percent;
    line.started = line.updated = now;
    line.expires = later(now, bounded(life.value_or(defaultLife)));
    return edit(file, now, [&](Lines& lines) -> Outcome {
        // Removes a line with this id whether it is running or ended, then adds the new one at the
        // end, so file order follows the order of starts.
        std::erase_if(lines, [&](const NotchActivity& other) { return other.id == line.id; });
        lines.push_back(line);
        // Drops from the front, where the oldest starts are: with 21 lines the first one goes. The
        // size test keeps the iterator from reaching before begin.
        if (lines.size() > most) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(most));
        return line;
    });
}

Outcome update(const std::string& id, const std::optional<std::string>& title,
               const std::optional<std::string>& detail, std::optional<std::int64_t> percent,
               std::optional<double> life, Date now, const std::filesystem::path& file) {
    if (badPercent(percent)) return Refusal::badPercent;
    return edit(file, now, [&](Lines& lines) -> Outcome {
        NotchActivity* line = runningLine(lines, id);
        if (line == nullptr) return Refusal::unknown;
        if (title) {
            // A title that cleans to nothing keeps the old one, since a line must have a title. A
            // detail may become empty, which is how a caller blanks it.
            std::string cleaned = clean(*title);
            if (!cleaned.empty()) line->title = std::move(cleaned);
        }
        if (detail) line->detail = clean(*detail);
        if (percent) line->percent = percent;
        // Must be read before `updated` changes. A line updated at 1000 that expires at 1600 has a
        // span of 600; an update at 1400 without a life moves the expiry to 2000.
        const double span = life.value_or(Clock::secondsBetween(line->updated, line->expires));
        line->updated = now;
        line->expires = later(now, bounded(span));
        return *line;
    });
}

Outcome end(const std::string& id, bool failed, const std::optional<std::string>& detail, Date now,
            const std::filesystem::path& file) {
    return edit(file, now, [&](Lines& lines) -> Outcome {
        NotchActivity* line = runningLine(lines, id);
        if (line == nullptr) return Refusal::unknown;
        line->state = failed ? NotchActivity::State::failed : NotchActivity::State::done;
        if (detail) line->detail = clean(*detail);
        // A failed line keeps the percent it had reached, and a line without a percent gets none.
        if (!failed && line->percent) line->percent = 100;
        line->updated = now;
        // The line's former life no longer counts; the ended line stays readable for 600 seconds
        // and then drops out.
        line->expires = later(now, endedFor);
        return *line;
    });
}

}  // namespace NotchActivities
