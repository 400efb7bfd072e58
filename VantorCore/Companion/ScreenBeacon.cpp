/*
 * Publishes this process's open streams in a JSON file and reads such a file back. `opened` and
 * `closed` both go through `update`, which holds one mutex while it reads the stored list, changes
 * it and writes it out; without that, two threads could each write a list lacking the other's
 * change.
 */
#include "VantorCore/Companion/ScreenBeacon.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <signal.h>
#include <unistd.h>

namespace ScreenBeacon {

namespace fs = std::filesystem;

namespace {

std::optional<File> decoded(const fs::path& file) {
    std::optional<std::string> bytes = Files::read(file);
    if (!bytes) return std::nullopt;
    return Json::fromJson<File>(*bytes, Json::Form::reference);
}

// One read-change-write at a time in this process.
std::mutex& beaconLock() {
    static std::mutex lock;
    return lock;
}

void update(const fs::path& file, const std::function<void(std::vector<Stream>&)>& change) {
    std::lock_guard<std::mutex> held(beaconLock());
    File next;
    next.pid = static_cast<std::int32_t>(::getpid());
    if (std::optional<File> stored = decoded(file); stored && stored->pid == next.pid) next.streams = std::move(stored->streams);
    change(next.streams);
    // When encoding gives nothing, the stored file stays as it was.
    if (std::optional<std::string> bytes = Json::toJson(next, Json::Form::reference))
        VantorStore::writeDocumentBytes(file, *bytes);
}

void drop(std::vector<Stream>& streams, const std::string& id) {
    std::erase_if(streams, [&](const Stream& s) { return s.id == id; });
}

}  // namespace

fs::path url() { return VantorStore::directory() / "screen-streams.json"; }

std::vector<Stream> load(const fs::path& file) {
    std::optional<File> stored = decoded(file);
    // `kill` takes 0 and negative numbers as process groups, so such a pid could pass the probe
    // below.
    if (!stored || stored->pid <= 0) return {};
    // Signal 0 delivers nothing and just checks that the process is there.
    if (::kill(stored->pid, 0) == 0 || errno == EPERM) return std::move(stored->streams);
    return {};
}

void opened(const std::string& id, const std::string& name, Date now, const fs::path& file) {
    update(file, [&](std::vector<Stream>& streams) {
        // Dropping first keeps ids unique: a, b, then a again lists b, a.
        drop(streams, id);
        streams.push_back(Stream{id, name, now});
    });
}

void closed(const std::string& id, const fs::path& file) {
    update(file, [&](std::vector<Stream>& streams) { drop(streams, id); });
}

}  // namespace ScreenBeacon
