/*
 * Plays a recorded event file back and prints a summary of the outcome. A recording that does not
 * open or an owner table that does not load ends the run before any event is handled. Each parsed
 * event then goes through one flow handler in file order, after the resolver asks due by its time
 * have been given to the name matcher. Finished days and alerts pile up in two lists, and the day
 * still open at the end joins them before the totals are taken.
 */
#include "tavvan/NetTrailReplay.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailFlows.hpp"
#include "VantorCore/NetTrail/NetTrailRecording.hpp"
#include "VantorCore/Quota/SystemZone.hpp"
#include "tavvan/LocalTime.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace tavvan {

namespace {

constexpr const char* usage =
    "usage: tavvan nettrail --replay EVENTS.jsonl [--dns DNSLOG] [--hashes HASHES.tsv] [--learning-hours H]";

// Lines of a file read one at a time, so a recording of any length needs no more memory
// than its longest line.
class LineReader {
public:
    explicit LineReader(const std::string& path) : file_(std::fopen(path.c_str(), "r")) {
        struct stat st {};
        if (file_ && (::fstat(::fileno(file_), &st) != 0 || S_ISDIR(st.st_mode))) {
            std::fclose(file_);
            file_ = nullptr;  // a folder opens, but holds no lines
        }
    }
    ~LineReader() {
        std::free(buffer_);
        if (file_) std::fclose(file_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool open() const { return file_ != nullptr; }
    // The view includes the line's newline and points into the one buffer getline reuses, so it
    // holds only until the next call. open() must have returned true first, as getline needs a
    // stream. End of file and a read error both give nullopt.
    std::optional<std::string_view> next() {
        ssize_t length = ::getline(&buffer_, &capacity_, file_);
        if (length < 0) return std::nullopt;
        return std::string_view(buffer_, static_cast<std::size_t>(length));
    }

private:
    std::FILE* file_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
};

// Gives at least one part and keeps empty ones: "a,,b" at ',' gives "a", "" and "b", and empty
// text gives one "". The parts are views, so the text must outlive them.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t found = text.find(at);
        parts.push_back(text.substr(0, found));
        if (found == std::string_view::npos) return parts;
        text.remove_prefix(found + 1);
    }
}

// The table of hashed names: a header line, then "hash<TAB>name[<TAB>address,address…]".
NameDictionary hashedNames(const std::optional<std::string>& path) {
    NameDictionary names;
    names.learned = Clock::now();
    std::optional<std::string> text = path ? Files::read(*path) : std::nullopt;
    // No path or an unreadable file gives an empty dictionary instead of an error, so the replay
    // still runs.
    if (!text) return names;
    bool header = true;
    for (std::string_view line : split(*text, '\n')) {
        if (line.empty()) continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string_view> fields = split(line, '\t');
        if (fields.size() < 2) continue;
        std::string name(fields[1]);
        names.names[std::string(fields[0])] = name;
        if (fields.size() < 3) continue;
        std::vector<std::string>& addresses = names.addresses[name];
        // The name may have come up before, under another hash; the latest row with an address
        // field replaces the earlier list instead of adding to it.
        addresses.clear();
        for (std::string_view piece : split(fields[2], ','))
            if (!piece.empty()) addresses.emplace_back(piece);
    }
    return names;
}

std::vector<ResolverLog::Ask> resolverAsks(const std::optional<std::string>& path) {
    std::vector<ResolverLog::Ask> asks;
    std::optional<std::string> text = path ? Files::read(*path) : std::nullopt;
    if (!text) return asks;
    const std::string zone = SystemZone::identifier();
    for (std::string_view line : split(*text, '\n'))
        if (std::optional<ResolverLog::Ask> ask = ResolverLog::parse(line, zone)) asks.push_back(std::move(*ask));
    return asks;
}

double learningHours(const CommandLine& line) {
    std::optional<std::string> text = line.argumentAfter("--learning-hours");
    std::optional<double> hours = text ? parseSeconds(*text) : std::nullopt;
    // Zero is allowed and gives a learning period of no length. A negative value, one of 1e6 or
    // more, or text that parseSeconds refuses falls back to 24; NaN fails the first comparison and
    // ends there too.
    return hours && *hours >= 0 && *hours < 1e6 ? *hours : 24;
}

// A decimal number as it reads plainly: 24.0, 1.5, 0.25.
std::string decimal(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string out(text, end);
    // to_chars writes the shortest form that reads back the same, so 24 comes out as "24" and gets
    // ".0"; 1.5 has its point already, and 100000 comes out as "1e+05" and stays so.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

struct Totals {
    std::set<std::string> sessions;
    std::int64_t connections = 0;
    std::int64_t named = 0;
    std::size_t learned = 0;
    std::size_t overCap = 0;
};

// Sessions are gathered by key, so one that runs over three days counts once, while its
// connections add up over the days. A named entry with 5 connections adds 5 to both counts, an
// unnamed one only to connections.
Totals totals(const std::vector<NetTrailDay>& days) {
    Totals t;
    for (const NetTrailDay& day : days) {
        t.learned += day.learned.size();
        t.overCap += day.alertsOverCap.size();
        for (const auto& [key, sessionDay] : day.sessions) {
            t.sessions.insert(sessionDay.session.key());
            for (const auto& [entryKey, entry] : sessionDay.entries) {
                t.connections += entry.connections;
                if (entry.name) t.named += entry.connections;
            }
        }
    }
    return t;
}

}  // namespace

int nettrailReplay(const CommandLine& line) {
    std::optional<std::string> events = line.argumentAfter("--replay");
    std::unique_ptr<LineReader> reader = events ? std::make_unique<LineReader>(*events) : nullptr;
    if (!reader || !reader->open()) {
        std::printf("%s\n", usage);
        return 2;
    }
    std::optional<std::string> asn = line.argumentAfter("--asn");
    // A table named with --asn is the only one tried: if it does not load, the run ends rather
    // than fall back to the bundled one.
    std::optional<std::filesystem::path> tablePath =
        asn ? std::optional<std::filesystem::path>(*asn) : AsnTable::bundled(ownProgramPath(line));
    std::optional<AsnTable> table = tablePath ? AsnTable::load(*tablePath) : std::nullopt;
    if (!table) {
        std::printf("owner table not found\n");
        return 2;
    }
    const double hours = learningHours(line);
    NameMatcher matcher(hashedNames(line.argumentAfter("--hashes")));
    const std::vector<ResolverLog::Ask> asks = resolverAsks(line.argumentAfter("--dns"));
    std::size_t nextAsk = 0;

    // The callback builds the book from the date it is given, not from the clock, so learning
    // starts in the recording's own time; 24 hours are passed on as 86400 seconds.
    NetTrailFlows flows(
        [hours](Date first) {
            return NetTrailBook(NetTrailDay::opened(NetTrailFiles::dayString(first), first),
                                KnownOwners::started(first, hours * 3600));
        },
        std::move(table), matcher, {}, NetTrailFlows::Rules{false, Clock::distantPast()});
    std::vector<NetTrailDay> days;
    std::vector<NetTrailAlert> alerts;
    while (std::optional<std::string_view> text = reader->next()) {
        std::optional<NetTrailFlowEvent> event = NetTrailRecording::parse(*text);
        if (!event) continue;
        // The resolver's asks up to half a second after the event are known by then.
        const Date horizon = event->at + std::chrono::milliseconds(500);
        // The asks must be in time order: the loop stops at the first one past the horizon and
        // nextAsk never goes back, so an ask is added once. For an event at 10:00:00.0, asks up to
        // 10:00:00.5 go in before the event is handled.
        for (; nextAsk < asks.size() && asks[nextAsk].time <= horizon; ++nextAsk) matcher.add(asks[nextAsk]);
        NetTrailFlows::Outcome outcome = flows.handle(*event);
        if (outcome.finished) days.push_back(std::move(*outcome.finished));
        if (outcome.alert) alerts.push_back(std::move(*outcome.alert));
    }
    const NetTrailBook* book = flows.book();
    if (!book) {
        std::printf("empty recording\n");
        return 1;
    }
    // The loop collects a day only once the handler reports it finished, so the last one is still
    // in the book. Without this line a recording of a single day would show 0 days and no
    // sessions.
    days.push_back(book->day());
    Totals t = totals(days);
    std::printf("connections with an address: %lld; days: %zu; learning: %s h\n",
                static_cast<long long>(flows.connections()), days.size(), decimal(hours).c_str());
    std::printf("owners learned in the learning period: %zu; known owners at the end: %zu\n", t.learned,
                book->known().owners.size());
    std::printf("pushes: %zu; past the daily cap: %zu\n", alerts.size(), t.overCap);
    for (const NetTrailAlert& alert : alerts) {
        std::string text = "  " + localTime(alert.date, "%m-%d %H:%M") + "  " + alert.agent + "  " + alert.owner;
        if (alert.name) text += " (" + *alert.name + ")";
        std::printf("%s\n", text.c_str());
    }
    std::printf("AI sessions: %zu; AI connections: %lld, with a name: %lld\n", t.sessions.size(),
                static_cast<long long>(t.connections), static_cast<long long>(t.named));
    std::optional<std::string> encoded = Json::toJson(book->day(), Json::Form::store);
    // Kilobytes of 1000 bytes, rounded down: 1999 bytes show as 1.
    std::printf("last day's summary file: %zu KB\n", encoded ? encoded->size() / 1000 : 0);
    // Written where asked, as the user's umask allows; no folder's mode is changed. The
    // report stands either way: a day that cannot be written is said on standard error.
    if (std::optional<std::string> out = line.argumentAfter("--out")) {
        if (!encoded || !Files::writeAtomically(*out, *encoded)) std::fprintf(stderr, "%s: cannot be written\n", out->c_str());
    }
    return 0;
}

}  // namespace tavvan
