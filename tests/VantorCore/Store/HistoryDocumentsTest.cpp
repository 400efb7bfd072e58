#include "TestFolder.hpp"
#include "VantorCore/Store/HistoryDocuments.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sys/stat.h>

namespace historyDocumentsTest {
namespace {

namespace fs = std::filesystem;

const Date base = Clock::fromSecondsSince1970(1'800'000'000);

Date at(double seconds) {
    return base + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

MetricHistory::Point point(double seconds, double netIn = 0) {
    MetricHistory::Point p;
    p.date = at(seconds);
    p.cpu = 0.5;
    p.memory = 0.25;
    p.netIn = netIn;
    return p;
}

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

LoadTrace sampleTrace() {
    LoadTrace t;
    t.runs = {{at(0), at(30), LoadLevel::busy, "CPU 84%", "процессор 84%", "מעבד 84%"}, {at(30), at(60), LoadLevel::ok, {}, {}, {}}};
    t.jobStarts = {{"1", at(10), "make -j8"}};
    LoadTrace::Sample s;
    s.date = at(30);
    s.cpu = 0.84f;
    s.memory = 0.5f;
    s.disk = 0.16f;
    t.samples = {s};
    return t;
}

}  // namespace

TEST(HistoryDocuments, FilesLieInTheDataDirectory) {
    EXPECT_EQ(VantorStore::historyFile(), VantorStore::directory() / "history.json");
    EXPECT_EQ(VantorStore::traceFile(), VantorStore::directory() / "trace.json");
}

TEST(HistoryDocuments, HistorySavesThePointsAloneAndReloadRecomputesTotals) {
    TestFolder dir;
    fs::path file = dir / "data/history.json";
    MetricHistory h;
    for (int t = 0; t <= 9; t += 3) h.append(point(t, 1000));
    ASSERT_EQ(h.totalIn, 9000);
    VantorStore::saveHistory(h, file);

    std::string text = readFile(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.find("total"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    MetricHistory back = VantorStore::loadHistory(file);
    EXPECT_EQ(back.points, h.points);
    EXPECT_EQ(back.totalIn, 9000);
    EXPECT_EQ(back.totalOut, 0);
}

TEST(HistoryDocuments, StoredPointsAreReplayedWithTheAppendRule) {
    TestFolder dir;
    fs::path file = dir / "history.json";
    auto pt = [](const char* time, double netIn) {
        return std::string("{\"cpu\":0.5,\"date\":\"2027-01-15T") + time +
               "Z\",\"diskRead\":0,\"diskWrite\":0,\"memory\":0.25,\"netIn\":" + std::to_string(netIn) +
               ",\"netOut\":0}";
    };
    writeFile(file, "[" + pt("10:00:00", 1) + "," + pt("10:00:03", 100) + "," + pt("10:00:02", 1e6) + "," +
                        pt("10:00:06", 10) + "]");
    MetricHistory h = VantorStore::loadHistory(file);
    ASSERT_EQ(h.points.size(), 3u);
    EXPECT_EQ(h.points[2].netIn, 10);
    EXPECT_EQ(h.totalIn, 300 + 30);
}

TEST(HistoryDocuments, AnythingButAnArrayOfPointsLoadsEmpty) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"missing", ""},
        {"an object", "{\"points\":[]}"},
        {"a number", "42"},
        {"not JSON", "[{\"cpu\":"},
        {"a point without a required key",
         "[{\"cpu\":0.5,\"date\":\"2027-01-15T10:00:00Z\",\"diskRead\":0,\"diskWrite\":0,\"memory\":0.25,\"netIn\":0}]"},
        {"an array of numbers", "[1,2,3]"},
        {"invalid UTF-8", "[\"\xff\"]"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TestFolder dir;
        fs::path file = dir / "history.json";
        if (!text.empty()) writeFile(file, text);
        MetricHistory h = VantorStore::loadHistory(file);
        EXPECT_TRUE(h.points.empty());
        EXPECT_EQ(h.totalIn, 0);
        EXPECT_EQ(h.totalOut, 0);
    }
}

TEST(HistoryDocuments, RecordsHoldingNumbersThatAreNotFiniteAreNotSaved) {
    TestFolder dir;
    fs::path history = dir / "history.json";
    MetricHistory good({point(0), point(3)});
    VantorStore::saveHistory(good, history);
    std::string before = readFile(history);
    MetricHistory bad = good;
    bad.points[1].watts = std::nan("");
    VantorStore::saveHistory(bad, history);
    EXPECT_EQ(readFile(history), before);

    fs::path trace = dir / "trace.json";
    VantorStore::saveTrace(sampleTrace(), trace);
    std::string traceBefore = readFile(trace);
    LoadTrace badTrace = sampleTrace();
    badTrace.samples[0].gpu = std::numeric_limits<float>::infinity();
    VantorStore::saveTrace(badTrace, trace);
    EXPECT_EQ(readFile(trace), traceBefore);
}

TEST(HistoryDocuments, TraceRoundTripsAndIsTrimmedOnLoading) {
    TestFolder dir;
    fs::path file = dir / "sub/trace.json";
    LoadTrace t = sampleTrace();
    VantorStore::saveTrace(t, file);
    EXPECT_EQ(VantorStore::loadTrace(at(120), file), t);

    // Two hours and more later the sample is gone; a day and more later everything.
    LoadTrace later = VantorStore::loadTrace(at(7300), file);
    EXPECT_EQ(later.runs, t.runs);
    EXPECT_TRUE(later.samples.empty());
    EXPECT_EQ(VantorStore::loadTrace(at(90000), file), LoadTrace{});
}

TEST(HistoryDocuments, UnusableTraceFilesLoadEmpty) {
    std::string valid = *Json::toJson(sampleTrace(), Json::Form::store);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"missing", ""},
        {"not JSON", "{\"runs\":"},
        {"an array", "[]"},
        {"a required list missing", "{\"runs\":[],\"samples\":[]}"},
        {"an unknown level",
         "{\"jobStarts\":[],\"runs\":[{\"end\":\"2027-01-15T08:00:30Z\",\"level\":\"panic\","
         "\"start\":\"2027-01-15T08:00:00Z\"}],\"samples\":[]}"},
        {"over 8 MiB", valid + std::string(VantorStore::largestTrace + 1 - valid.size(), ' ')},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TestFolder dir;
        fs::path file = dir / "trace.json";
        if (!text.empty()) writeFile(file, text);
        EXPECT_EQ(VantorStore::loadTrace(at(60), file), LoadTrace{});
    }

    // Exactly 8 MiB is still read.
    TestFolder dir;
    fs::path file = dir / "trace.json";
    writeFile(file, valid + std::string(VantorStore::largestTrace - valid.size(), ' '));
    EXPECT_EQ(VantorStore::loadTrace(at(60), file), sampleTrace());
}

TEST(HistoryDocuments, ATraceThatIsNotARegularFileIsNotWaitedOn) {
    TestFolder dir;
    fs::path fifo = dir / "trace.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(VantorStore::loadTrace(at(60), fifo), LoadTrace{});
    fs::create_directory(dir / "folder.json");
    EXPECT_EQ(VantorStore::loadTrace(at(60), dir / "folder.json"), LoadTrace{});
}

}  // namespace historyDocumentsTest
