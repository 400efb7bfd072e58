/*
 * Keeps a JSON list of watches and moves each from waiting, possibly by way of processing, to
 * ready or failed. add and remove rewrite the list under the file lock. poll reads it without the
 * lock, asks the API about the due watches, folds the answers in with apply and only then takes
 * the lock to merge and write, so slow requests do not hold up other writers. Expired watches are
 * filtered out on reading and leave the file at its next rewrite.
 */
#include "VantorCore/Updates/TestFlightWatches.hpp"

#include "Platform/FileLock.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <set>

// The words are the stored form as well as the shown one: jsonEncode writes them and jsonDecode
// compares with them, so changing one makes records already on disk fail to decode.
std::string_view stateWord(TestFlightWatch::State state) {
    switch (state) {
    case TestFlightWatch::State::waiting: return "waiting";
    case TestFlightWatch::State::processing: return "processing";
    case TestFlightWatch::State::ready: return "ready";
    case TestFlightWatch::State::failed: return "failed";
    }
    return "waiting";
}

void jsonEncode(Json::Writer& w, const TestFlightWatch::State& state) { w.text(stateWord(state)); }

void jsonDecode(const Json::Value& v, TestFlightWatch::State& state) {
    const std::string word = v.asText();
    // Comparing through stateWord keeps reading and writing in step. A new state has to join this
    // list too, or its word would be written but refused on reading.
    for (auto s : {TestFlightWatch::State::waiting, TestFlightWatch::State::processing, TestFlightWatch::State::ready,
                   TestFlightWatch::State::failed}) {
        if (stateWord(s) == word) {
            state = s;
            return;
        }
    }
    throw Json::JsonError("unknown watch state \"" + word + "\"");
}

namespace TestFlightWatches {

namespace {

using Watches = std::vector<TestFlightWatch>;

std::filesystem::path lockOf(const std::filesystem::path& file) {
    std::filesystem::path lock = file;
    lock.replace_extension(".lock");
    return lock;
}

// An ended watch is judged by `ended` alone: it is kept at 899 seconds and dropped at 900, even if
// `until` is still ahead. An unended one is dropped at the very moment of `until`.
bool live(const TestFlightWatch& w, Date now) {
    if (w.ended) return Clock::secondsBetween(*w.ended, now) < newsFor;
    return w.until > now;
}

Watches liveOf(Watches all, Date now) {
    std::erase_if(all, [&](const TestFlightWatch& w) { return !live(w, now); });
    return all;
}

// The live watches for a rewrite under the lock; a file that does not decode is set
// aside so the rewrite loses nothing that might be recovered.
Watches forChange(Date now, const std::filesystem::path& file) {
    return liveOf(VantorStore::readDocumentForChange<Watches>(file).value_or(Watches{}), now);
}

// A watch not yet checked is due at once. After a check at 10:00:00 the next is due from 10:02:00
// on.
bool due(const TestFlightWatch& w, Date now) {
    return !w.ended && (!w.checked || Clock::secondsBetween(*w.checked, now) >= every);
}

Date plusSeconds(Date date, double seconds) {
    return date + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

std::string line(const TestFlightWatch& watch) {
    std::string text = watch.name + "  " + std::string(stateWord(watch.state));
    if (watch.version || watch.build) text += "  ";
    if (watch.version) text += *watch.version;
    if (watch.build) text += std::string(watch.version ? " " : "") + "(" + *watch.build + ")";
    return text;
}

std::filesystem::path url() { return VantorStore::directory() / "testflight-watch.json"; }

std::vector<TestFlightWatch> current(Date now, const std::filesystem::path& file) {
    return liveOf(VantorStore::readDocument<Watches>(file).value_or(Watches{}), now);
}

void add(const std::string& bundleID, const std::optional<std::string>& name, std::optional<double> life, Date now,
         const std::filesystem::path& file) {
    // A life of 60 seconds becomes 300, one of 86400 becomes 21600, and none becomes 3600.
    const double seconds = std::clamp(life.value_or(defaultLife), shortestLife, longestLife);
    const Files::FileLock lock = Files::FileLock::acquire(lockOf(file));
    Watches list = forChange(now, file);
    // Dropping the old record keeps one watch per app and makes this a restart: state, version and
    // check time begin afresh, and the record moves to the end of the list.
    std::erase_if(list, [&](const TestFlightWatch& w) { return w.bundleID == bundleID; });
    TestFlightWatch watch;
    watch.bundleID = bundleID;
    watch.name = name && !name->empty() ? *name : bundleID;
    watch.since = now;
    watch.until = plusSeconds(now, seconds);
    list.push_back(std::move(watch));
    writeJSON(list, file);
}

void remove(const std::string& bundleID, Date now, const std::filesystem::path& file) {
    const Files::FileLock lock = Files::FileLock::acquire(lockOf(file));
    Watches list = forChange(now, file);
    std::erase_if(list, [&](const TestFlightWatch& w) { return w.bundleID == bundleID; });
    writeJSON(list, file);
}

TestFlightWatch apply(const std::optional<TestFlight::Upload>& upload, const TestFlightWatch& watch, Date now) {
    TestFlightWatch out = watch;
    // Stamped before the early returns, so an upload that brings no news still puts the next check
    // off by `every` seconds.
    out.checked = now;
    if (out.ended || !upload || !upload->uploaded) return out;
    // Uploads from shortly before the watch count as well: for a watch started at 12:00, one from
    // 11:15 is taken and one from 11:14 is ignored as too old.
    if (*upload->uploaded < plusSeconds(out.since, -uploadWindow)) return out;
    out.version = upload->version;
    out.build = upload->build;
    if (upload->processing == "VALID") {
        out.state = TestFlightWatch::State::ready;
        out.ended = now;
    } else if (upload->processing == "FAILED" || upload->processing == "INVALID") {
        out.state = TestFlightWatch::State::failed;
        out.ended = now;
    } else {
        // Any other word leaves the watch open, so it is asked about again until a final word
        // comes or `until` passes.
        out.state = TestFlightWatch::State::processing;
    }
    return out;
}

std::vector<TestFlightWatch> poll(Date now, const std::function<std::optional<TestFlight::Client>()>& client,
                                  const std::filesystem::path& file) {
    Watches list = current(now, file);
    if (std::none_of(list.begin(), list.end(), [&](const TestFlightWatch& w) { return due(w, now); })) return list;
    std::optional<TestFlight::Client> asc = client();
    if (!asc) return list;
    bool changed = false;
    for (TestFlightWatch& watch : list) {
        if (!due(watch, now)) continue;
        try {
            std::optional<TestFlight::Upload> upload = asc->newestUpload(watch.bundleID);
            if (!upload) continue;
            watch = apply(upload, watch, now);
            changed = true;
        } catch (const std::exception&) {
            // No answer for this app: the watch stays as it was and is due again next time.
        }
    }
    if (!changed) return list;
    try {
        const Files::FileLock lock = Files::FileLock::acquire(lockOf(file));
        // The file may have changed while the requests ran, so it is read again under the lock.
        // Apps in `list` keep their record from `list`; other apps, such as one added meanwhile,
        // are carried over from the file.
        std::set<std::string> polled;
        for (const TestFlightWatch& w : list) polled.insert(w.bundleID);
        Watches merged = list;
        for (TestFlightWatch& w : forChange(now, file))
            if (!polled.contains(w.bundleID)) merged.push_back(std::move(w));
        writeJSON(merged, file);
    } catch (const Files::FileError&) {
        // The lock could not be had: the answers are returned and asked again next time.
    }
    return list;
}

}  // namespace TestFlightWatches
