// Update checking beside the tools that do the same work by hand, on one HTTPS server of
// the benchmark's own: the check of 200 apps whose appcasts (100 KB each) answer after
// 100 ms, beside curl fetching the same addresses four at a time; and preparing a
// 200 MB release beside curl, sha256sum and tar, with the peak memory of preparing a
// 20 MB one. Counters: "_s" seconds of one run, "_ratio" ours over theirs, "_kib" peak
// resident memory.

#include "Elapsed.hpp"
#include "ProgramRun.hpp"
#include "VantorCore/Updates/UpdateCheck.hpp"
#include "tests/HttpsTestServer.hpp"
#include "tests/ReleaseTarball.hpp"
#include "tests/SigningKey.hpp"

#include "Platform/Signatures.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace {

namespace fs = std::filesystem;

std::string bigAppcast() {
    std::string items;
    for (int i = 0; items.size() < 100 * 1024; ++i)
        items += "<item><title>Release " + std::to_string(i) + "</title><enclosure url=\"https://x/" + std::to_string(i) +
                 "\" sparkle:version=\"" + std::to_string(i) + "\" sparkle:shortVersionString=\"1." + std::to_string(i) +
                 "\" length=\"1000\" type=\"application/octet-stream\"/></item>\n";
    return "<rss><channel>" + items + "</channel></rss>";
}

void BM_UpdateCheckBesideCurl(benchmark::State& state) {
    const std::string appcast = bigAppcast();
    HttpsTestServer server([&](const HttpsTestServer::Request&) { return HttpsTestServer::Reply{200, appcast, 100}; });
    TestFolder entries;
    std::vector<Uninstall::App> apps;
    std::vector<std::string> curl = {"/usr/bin/curl", "--silent", "--no-progress-meter", "--parallel", "--parallel-max", "4", "--cacert", server.caFile()};
    for (int i = 0; i < 200; ++i) {
        const std::string id = "app" + std::to_string(i), url = server.url("/" + id + ".xml");
        std::ofstream(entries / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << id
                                                  << "\nExec=/bin/true\nX-SUFeedURL=" << url << "\n";
        Uninstall::App app;
        app.name = app.path = id;
        app.bundleID = id;
        app.version = "1.0";
        apps.push_back(app);
        curl.insert(curl.end(), {"-o", "/dev/null", url});
    }
    AppRoots::Places places;
    places.applicationFolders = {entries.path().string()};
    const AppRoots::Catalogue catalogue(places);
    AppUpdates::CheckInput input;
    HttpRequest::Options http;
    http.caBundle = server.caFile();
    input.fetch = AppUpdates::live(http);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(AppUpdates::check(apps, catalogue, input));
        ours += benchtools::microsSince(start) / 1e6;
        start = std::chrono::steady_clock::now();
        benchtools::runProgram(curl);
        theirs += benchtools::microsSince(start) / 1e6;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["check_s"] = ours / runs;
    state.counters["curl_s"] = theirs / runs;
    state.counters["check_ratio"] = ours / theirs;
}

// A release whose program is `megabytes` of random bytes (so gzip cannot shrink it).
std::string releaseOf(const fs::path& at, int megabytes) {
    std::string program(static_cast<size_t>(megabytes) << 20, '\0');
    std::mt19937_64 random(7);
    for (size_t i = 0; i + 8 <= program.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(program.data() + i, &word, 8);
    }
    writeTarball(at.string(), releaseEntries("2.0", "20", program));
    std::ifstream in(at, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_PrepareBesideCurlShaTar(benchmark::State& state) {
    TestFolder dir;
    SigningKey maker;
    std::string tarball = releaseOf(dir / "big.tar.gz", 200);
    std::string feed = maker.feed("2.0", "20", "https://updates.test/r.tar.gz", Crypto::sha256Hex(tarball));
    std::mutex lock;
    HttpsTestServer server([&](const HttpsTestServer::Request& r) {
        std::lock_guard g(lock);
        return HttpsTestServer::Reply{200, r.path == "/r.tar.gz" ? tarball : feed};
    }, {"updates.test"});
    // GNU time tells the driver's own peak: a program this process starts directly would
    // report this process's peak, as it shares its memory until it starts.
    const std::string peakFile = (dir / "peak").string();
    const auto peakKiB = [&] {
        std::ifstream in(peakFile);
        long kib = -1;
        in >> kib;
        return kib;
    };
    const std::vector<std::string> prepare = {"/usr/bin/time", "-f", "%M", "-o", peakFile, UPDATES_DRIVER, "--host", "updates.test", "--keys", maker.publicHex(), "--ca",
                                              server.caFile(), "--connect-to", server.connectTo("updates.test"), "prepare",
                                              "1.0", "10"};
    // The driver inherits this process's environment: its update folder goes below ours.
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::optional<std::string> cacheBefore = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    const std::string out = (dir / "by-hand").string();
    const std::string byHand = "mkdir -p " + out + " && /usr/bin/curl --silent --cacert " + server.caFile() + " --connect-to " +
                               server.connectTo("updates.test") + " -o " + out + "/r.tar.gz https://updates.test/r.tar.gz && " +
                               "sha256sum " + out + "/r.tar.gz >/dev/null && tar -xzf " + out + "/r.tar.gz -C " + out;
    double ours = 0, theirs = 0;
    long rss = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchtools::runProgram(prepare);
        rss = peakKiB();
        ours += benchtools::microsSince(start) / 1e6;
        start = std::chrono::steady_clock::now();
        benchtools::runProgram({"/bin/sh", "-c", byHand});
        theirs += benchtools::microsSince(start) / 1e6;
        fs::remove_all(out);
    }
    {
        std::lock_guard g(lock);
        tarball = releaseOf(dir / "small.tar.gz", 20);
        feed = maker.feed("2.0", "20", "https://updates.test/r.tar.gz", Crypto::sha256Hex(tarball));
    }
    benchtools::runProgram(prepare);
    const long smallRss = peakKiB();
    if (cacheBefore) ::setenv("XDG_CACHE_HOME", cacheBefore->c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
    const double runs = static_cast<double>(state.iterations());
    state.counters["prepare_s"] = ours / runs;
    state.counters["by_hand_s"] = theirs / runs;
    state.counters["prepare_ratio"] = ours / theirs;
    state.counters["rss_200mb_kib"] = static_cast<double>(rss);
    state.counters["rss_20mb_kib"] = static_cast<double>(smallRss);
}

}  // namespace

BENCHMARK(BM_UpdateCheckBesideCurl)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PrepareBesideCurlShaTar)->Unit(benchmark::kSecond)->Iterations(1);
