#include "VantorCore/Readings/ProcessDetailsQueue.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace processTableHungTest {
namespace {

const fs::path table = fs::path(TAVRIN_FIXTURES) / "proc" / "table";

// Holds detail reads until opened; opens itself when the test ends.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock<std::mutex> held(lock);
        opened.wait(held, [&] { return open; });
    }
    void release() {
        std::lock_guard<std::mutex> held(lock);
        open = true;
        opened.notify_all();
    }
};

// A wall clock the test moves by hand.
struct FakeClock {
    std::shared_ptr<std::atomic<double>> seconds = std::make_shared<std::atomic<double>>(1800000000.0);
    std::function<Date()> function() const {
        auto s = seconds;
        return [s] { return Clock::fromSecondsSince1970(s->load()); };
    }
    void set(double offset) { seconds->store(1800000000.0 + offset); }
    Date at(double offset) const { return Clock::fromSecondsSince1970(1800000000.0 + offset); }
};

using Marks = std::map<std::string, VantorStore::HungMark>;

std::optional<Marks> marksIn(const fs::path& file) {
    auto bytes = Files::read(file);
    if (!bytes) return std::nullopt;
    return Json::fromJson<Marks>(*bytes, Json::Form::store);
}

void writeMarks(const fs::path& file, const Marks& marks) {
    Files::writeAtomically(file, *Json::toJson(marks, Json::Form::store));
}

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

class HungMarks : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(table, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        source.procRoot = root;
        source.hungFile = hungFile;
        source.ownUid = 1000;
        source.state = &state;
        source.clock = clock.function();
        source.retryHung = false;
        auto g = gate;
        auto blocked = blockedPid;
        fs::path r = root;
        source.detailReader = [g, blocked, r](const ProcessTable::DetailRequest& request) {
            if (request.pid == blocked->load()) g->wait();
            return ProcessTable::readDetails(r, request, 1000);
        };
    }
    void TearDown() override {
        gate->release();
        waitFor([&] { return state.inFlightCount() == 0; });
    }

    // The deadline leaves the reads that are not held time to finish on a loaded machine.
    ProcessMap readAt(double offset, double deadline = 2.0) {
        clock.set(offset);
        return ProcessTable::read(deadline, source);
    }

    TestFolder dir;
    fs::path root = dir / "proc";
    fs::path hungFile = dir / "hung-v2.json";
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<int>> blockedPid = std::make_shared<std::atomic<int>>(100);
    FakeClock clock;
    ProcessTable::State state;
    ProcessTable::Source source;
    const std::string key = processKey(100, 1700000000 + 12345 / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
};

}  // namespace

TEST_F(HungMarks, BlockedReadIsSkippedThenMarkedRenewedAndFinallyReadAgain) {
    // A read that blocks until the test ends: the caller waits only the deadline and
    // gets basic facts.
    auto start = std::chrono::steady_clock::now();
    ProcessMap first = readAt(0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    ASSERT_TRUE(first.count(100));
    EXPECT_FALSE(first.at(100).cpuNanos);
    EXPECT_EQ(first.at(100).path, "");
    EXPECT_TRUE(first.at(1).cpuNanos);
    EXPECT_EQ(state.inFlightCount(), 1u);
    EXPECT_FALSE(fs::exists(hungFile));

    // Skipped while running, not yet stuck.
    EXPECT_FALSE(readAt(3).at(100).cpuNanos);
    EXPECT_FALSE(fs::exists(hungFile));
    EXPECT_EQ(state.inFlightCount(), 1u);

    // Five seconds after the read began: marked, written, published.
    readAt(6);
    ASSERT_TRUE(marksIn(hungFile));
    EXPECT_EQ(*marksIn(hungFile), (Marks{{key, {"Tavrin Kelvane", clock.at(6)}}}));
    EXPECT_EQ(state.hung(), (std::map<std::string, std::string>{{key, "Tavrin Kelvane"}}));

    // Renewed by every read, but an unchanged set is written at most once a minute.
    readAt(16);
    EXPECT_EQ(marksIn(hungFile)->at(key).since, clock.at(6));
    readAt(70);
    EXPECT_EQ(marksIn(hungFile)->at(key).since, clock.at(70));

    // The read comes back; without retries the mark still keeps the process unread.
    gate->release();
    ASSERT_TRUE(waitFor([&] { return state.inFlightCount() == 0; }));
    EXPECT_FALSE(readAt(80).at(100).cpuNanos);
    EXPECT_EQ(state.hung().size(), 1u);

    // After 1800 seconds without renewal the mark is gone and the process is read.
    ProcessMap later = readAt(70 + 1800);
    EXPECT_TRUE(later.at(100).cpuNanos);
    EXPECT_EQ(later.at(100).name, "tavrin-kelvane");
    EXPECT_EQ(marksIn(hungFile), Marks{});
    EXPECT_TRUE(state.hung().empty());
}

TEST_F(HungMarks, RetryReadsMarksOnceTheyAreTwoMinutesOld) {
    blockedPid->store(-1);
    writeMarks(hungFile, {{key, {"Tavrin Kelvane", clock.at(0)}}});

    source.retryHung = true;
    EXPECT_FALSE(readAt(100).at(100).cpuNanos);  // 100 s old: still skipped
    source.retryHung = false;
    EXPECT_FALSE(readAt(130).at(100).cpuNanos);  // retries off: skipped for 1800 s
    EXPECT_EQ(marksIn(hungFile)->size(), 1u);

    source.retryHung = true;
    ProcessMap retried = readAt(130);
    EXPECT_TRUE(retried.at(100).cpuNanos);
    EXPECT_EQ(marksIn(hungFile), Marks{});  // read completed: mark removed
    EXPECT_TRUE(state.hung().empty());
}

TEST_F(HungMarks, MarksOfExitedProcessesDisappearAndTheFirstReadWritesAtOnce) {
    blockedPid->store(-1);
    // A damaged file is no marks at all.
    Files::writeAtomically(hungFile, "{not json");
    readAt(0);
    EXPECT_TRUE(state.hung().empty());

    // Written pretty by someone else: the first read of this process rewrites it at once
    // (compact), and drops the mark of the process that is not alive.
    const std::string pretty = "{\n  \"" + key + "\": {\"name\": \"Tavrin Kelvane\", \"since\": \"2027-01-15T08:00:00Z\"},\n"
                               "  \"555:1\": {\"name\": \"gone\", \"since\": \"2027-01-15T08:00:00Z\"}\n}";
    Files::writeAtomically(hungFile, pretty);
    clock.seconds->store(Clock::secondsSince1970(Json::fromJson<Date>("\"2027-01-15T08:00:10Z\"", Json::Form::store).value()));
    ProcessTable::read(0.2, source);
    auto marks = marksIn(hungFile);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->size(), 1u);
    EXPECT_TRUE(marks->count(key));
    EXPECT_EQ(state.hung(), (std::map<std::string, std::string>{{key, "Tavrin Kelvane"}}));

    // Its process exits: the mark leaves the file at the next read.
    fs::remove_all(root / "100");
    ProcessTable::read(0.2, source);
    EXPECT_EQ(marksIn(hungFile), Marks{});
}

TEST_F(HungMarks, ArgumentsAreReadOncePerProcessAndForgottenWhenItExits) {
    blockedPid->store(-1);
    auto withArguments = std::make_shared<std::atomic<int>>(0);
    auto inner = source.detailReader;
    source.detailReader = [inner, withArguments](const ProcessTable::DetailRequest& request) {
        if (request.wantArguments) ++*withArguments;
        return inner(request);
    };
    ProcessMap first = readAt(0);
    EXPECT_EQ(*withArguments, 5);
    EXPECT_EQ(state.cachedArguments(), 5u);
    ProcessMap second = readAt(3);
    EXPECT_EQ(*withArguments, 5);
    EXPECT_EQ(second.at(100).arguments, first.at(100).arguments);
    EXPECT_EQ(second.at(100).path, "/opt/tavrin/tavrin-kelvane");

    fs::remove_all(root / "200");
    readAt(6);
    EXPECT_EQ(state.cachedArguments(), 4u);
}

TEST_F(HungMarks, StuckReadsNeverStarveLaterReads) {
    // A hundred processes: three work items of up to 48, each stuck on its first entry.
    TestFolder many;
    fs::create_directories(many.path());
    Files::writeAtomically(many / "stat", "btime 1700000000\n");
    for (int pid = 1000; pid < 1100; ++pid) {
        fs::path d = many / std::to_string(pid);
        fs::create_directories(d);
        Files::writeAtomically(d / "stat", std::to_string(pid) + " (p) S 1 1 1 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 " +
                                               std::to_string(pid) + " 0 0\n");
        Files::writeAtomically(d / "status", "Uid:\t1000\t1000\t1000\t1000\nVmRSS:\t4 kB\nThreads:\t1\n");
    }
    auto blockAll = std::make_shared<std::atomic<bool>>(true);
    auto g = gate;
    fs::path r = many.path();
    source.procRoot = r;
    source.detailReader = [g, blockAll, r](const ProcessTable::DetailRequest& request) {
        if (blockAll->load()) g->wait();
        return ProcessTable::readDetails(r, request, 1000);
    };
    ProcessMap first = readAt(0);
    EXPECT_EQ(first.size(), 100u);
    EXPECT_EQ(state.inFlightCount(), 3u);

    // Reads queued behind the stuck ones would wait out the whole deadline and come
    // back without their details; free ones all finish well before it.
    blockAll->store(false);
    auto start = std::chrono::steady_clock::now();
    ProcessMap second = readAt(1, 60.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    int withDetails = 0;
    for (const auto& [pid, reading] : second) withDetails += reading.cpuNanos ? 1 : 0;
    EXPECT_EQ(withDetails, 97);
}

TEST(ProcessDetailsQueue, GrowsPastStalledThreadsUpToItsCapAndShrinksWhenIdle) {
    ProcessDetailsQueue::Limits limits;
    limits.usual = 2;
    limits.most = 4;
    limits.stalledAfter = 0.05;
    limits.idleExit = 0.1;
    ProcessDetailsQueue queue(limits);
    auto gate = std::make_shared<Gate>();
    for (int i = 0; i < 10; ++i) queue.submit([gate] { gate->wait(); });
    auto quick = std::make_shared<std::atomic<bool>>(false);
    queue.submit([quick] { quick->store(true); });
    for (int i = 0; i < 50; ++i) {
        queue.nudge();
        EXPECT_LE(queue.threads(), 4u);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(queue.threads(), 4u);
    EXPECT_FALSE(*quick);  // all four are stuck; the quick item waits behind the stuck ones

    gate->release();
    EXPECT_TRUE(waitFor([&] { return quick->load(); }));
    EXPECT_TRUE(waitFor([&] { return queue.threads() == 0; }));

    // A fresh item after the threads have ended starts a new one.
    auto again = std::make_shared<std::atomic<bool>>(false);
    queue.submit([again] { again->store(true); });
    EXPECT_TRUE(waitFor([&] { return again->load(); }));
}

namespace {

// Reads the fixture with a reader that answers with the given memory for every process
// and records which requests asked for counters.
struct CountingReader {
    std::shared_ptr<std::atomic<std::uint64_t>> memory = std::make_shared<std::atomic<std::uint64_t>>(1000);
    std::shared_ptr<std::atomic<int>> counterReads = std::make_shared<std::atomic<int>>(0);
    ProcessTable::DetailReader reader(fs::path root) const {
        auto m = memory;
        auto n = counterReads;
        return [m, n, root](const ProcessTable::DetailRequest& request) {
            ProcessTable::Details d = ProcessTable::readDetails(root, request, 1000);
            if (request.readCounters) {
                ++*n;
                d.footprint = m->load();
            }
            return d;
        };
    }
};

TEST(ProcessTableCounters, ProcessesThatDidNotRunKeepTheirCountersUntilTheyRunAgain) {
    TestFolder dir;
    fs::path root = dir / "proc";
    fs::copy(table, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ProcessTable::State state;
    ProcessTable::Source source;
    source.procRoot = root;
    source.hungFile = dir / "hung-v2.json";
    source.ownUid = 1000;
    source.state = &state;
    CountingReader counting;
    source.detailReader = counting.reader(root);

    auto first = ProcessTable::read(1.0, source);
    int firstReads = counting.counterReads->load();
    EXPECT_GT(firstReads, 0);
    EXPECT_EQ(first.at(100).footprintBytes, 1000u);

    // Nothing ran: the counters of the last read stand, none are read again.
    counting.memory->store(2000);
    auto second = ProcessTable::read(1.0, source);
    EXPECT_EQ(counting.counterReads->load(), firstReads);
    EXPECT_EQ(second.at(100).footprintBytes, 1000u);
    EXPECT_EQ(second.at(100).readyThreads, 0);  // three threads, none ran

    // Process 100 ran (its CPU ticks moved): its counters are read again.
    auto text = *Files::read(root / "100" / "stat");
    text.replace(text.find(" 150 50 "), 8, " 151 50 ");
    ASSERT_TRUE(Files::writeAtomically(root / "100" / "stat", text));
    auto third = ProcessTable::read(1.0, source);
    EXPECT_EQ(counting.counterReads->load(), firstReads + 1);
    EXPECT_EQ(third.at(100).footprintBytes, 2000u);
    EXPECT_EQ(third.at(100).readyThreads, 2);
}

}  // namespace

}  // namespace processTableHungTest
