// The registries of tests: one in memory and one of a folder of entries. A browse looks at
// its source every 50 ms on a thread of its own and reports the set when it changed.

#include "Platform/Discovery.hpp"

#include "Platform/Files.hpp"
#include "Platform/Random.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace Discovery {

namespace {

using Snapshot = std::function<std::vector<Service>()>;

// Turns a function that lists the services now present into a browse. The thread takes a snapshot,
// compares it with the last one reported and sleeps until the next look or the end.
class PollingBrowse : public Handle {
public:
    PollingBrowse(Snapshot snapshot, Results results)
        : snapshot_(std::move(snapshot)), results_(std::move(results)), thread_([this] { run(); }) {}
    // The flag is set under the mutex so that the thread cannot miss the wake between testing it
    // and going to sleep. The join waits for a results call in progress, so the handle must not be
    // dropped from inside one.
    ~PollingBrowse() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void run() {
        std::optional<std::vector<Service>> said;
        std::unique_lock lock(mutex_);
        while (!stop_) {
            // The source and the callback run without the lock, so setting stop_ does not have to
            // wait for them.
            lock.unlock();
            std::vector<Service> now = snapshot_();
            std::sort(now.begin(), now.end());
            // While said is empty the set counts as changed, so the first look is reported even
            // when it found nothing. Sorting beforehand keeps a mere change of order from
            // counting.
            if (!said || *said != now) {
                said = now;
                results_(std::move(now));
            }
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
        }
    }

    Snapshot snapshot_;
    Results results_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

// Must be owned by a shared_ptr, as inMemory() makes it, because publish() and browse() take
// pointers to themselves from it. Services are stored by a running number, so two equal
// publications stay apart and end separately.
class Memory : public Registry, public std::enable_shared_from_this<Memory> {
public:
    std::unique_ptr<Handle> publish(const std::string& name, const std::string& type, std::uint16_t port,
                                    const std::map<std::string, std::string>& txt) override {
        std::lock_guard lock(mutex_);
        const std::uint64_t number = ++next_;
        services_[number] = Service{name, type, "127.0.0.1", port, txt};
        return std::make_unique<Publication>(shared_from_this(), number);
    }

    std::unique_ptr<Handle> browse(const std::string& type, Results onResults) override {
        // A browse does not keep the registry alive; once it is gone the snapshot is empty. A
        // publication does keep it, through its owner.
        std::weak_ptr<Memory> weak = weak_from_this();
        return std::make_unique<PollingBrowse>(
            [weak, type] {
                std::vector<Service> found;
                if (std::shared_ptr<Memory> self = weak.lock()) {
                    std::lock_guard lock(self->mutex_);
                    for (const auto& [number, service] : self->services_)
                        if (service.type == type) found.push_back(service);
                }
                return found;
            },
            std::move(onResults));
    }

private:
    struct Publication : Handle {
        Publication(std::shared_ptr<Memory> owner, std::uint64_t number) : owner(std::move(owner)), number(number) {}
        ~Publication() override {
            // The lock is released at the end of the body, before the owner member goes, so the
            // mutex is not destroyed while held.
            std::lock_guard lock(owner->mutex_);
            owner->services_.erase(number);
        }
        std::shared_ptr<Memory> owner;
        std::uint64_t number;
    };

    std::mutex mutex_;
    std::uint64_t next_ = 0;
    std::map<std::uint64_t, Service> services_;
};

// One entry: {"name","type","host","port","txt":{…},"pid"}.
std::optional<Service> readEntry(const std::filesystem::path& file, const std::string& type) {
    std::optional<std::string> bytes = Files::readRegular(file, 64 * 1024);
    if (!bytes) return std::nullopt;
    try {
        nlohmann::json j = nlohmann::json::parse(*bytes);
        if (j.at("type").get<std::string>() != type) return std::nullopt;
        const auto pid = j.at("pid").get<pid_t>();
        // Signal 0 tests for the process without disturbing it. Just ESRCH means it has ended; a
        // refusal for lack of permission shows that it exists. Values of 0 and below are turned
        // away first, since kill would take them as process groups.
        if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return std::nullopt;
        Service s;
        s.name = j.at("name").get<std::string>();
        s.type = type;
        s.host = j.at("host").get<std::string>();
        s.port = j.at("port").get<std::uint16_t>();
        s.txt = j.at("txt").get<std::map<std::string, std::string>>();
        return s;
    } catch (const nlohmann::json::exception&) {
        // Text that is not JSON, a missing field or one of the wrong type makes the file no entry,
        // without disturbing the others.
        return std::nullopt;
    }
}

class Folder : public Registry {
public:
    explicit Folder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::unique_ptr<Handle> publish(const std::string& name, const std::string& type, std::uint16_t port,
                                    const std::map<std::string, std::string>& txt) override {
        nlohmann::json j{{"name", name}, {"type", type}, {"host", "127.0.0.1"}, {"port", port},
                         {"txt", txt},   {"pid", ::getpid()}};
        // A random name lets publications of the same service, from one process or several, lie
        // side by side.
        std::filesystem::path file = folder_ / (Random::uuid() + ".json");
        Files::createDirectories(folder_);
        if (!Files::writeAtomically(file, j.dump(), 0600)) return std::make_unique<Handle>();
        return std::make_unique<Entry>(std::move(file));
    }

    std::unique_ptr<Handle> browse(const std::string& type, Results onResults) override {
        return std::make_unique<PollingBrowse>(
            [folder = folder_, type] {
                std::vector<Service> found;
                std::error_code error;
                // With the error code a missing folder gives an empty range instead of an
                // exception, so browsing may begin before anything is published.
                for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
                    if (item.path().extension() != ".json") continue;
                    if (std::optional<Service> s = readEntry(item.path(), type)) found.push_back(std::move(*s));
                }
                return found;
            },
            std::move(onResults));
    }

private:
    struct Entry : Handle {
        explicit Entry(std::filesystem::path file) : file(std::move(file)) {}
        // A process that ends without running this leaves its file behind; readEntry() then skips
        // it by its pid.
        ~Entry() override { Files::remove(file); }
        std::filesystem::path file;
    };

    std::filesystem::path folder_;
};

}  // namespace

std::shared_ptr<Registry> inMemory() { return std::make_shared<Memory>(); }

std::shared_ptr<Registry> folder(std::filesystem::path folder) { return std::make_shared<Folder>(std::move(folder)); }

}  // namespace Discovery
