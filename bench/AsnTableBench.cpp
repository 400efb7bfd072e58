// Loading the owner table: a generated table of 1,000,000 IPv4 and 200,000 IPv6 ranges
// (50,000 networks, 5,000 owners) read from its file, beside `gzip -dc` of the same image
// gzipped, to /dev/null; and one lookup in it. The files are made once per run under
// $TMPDIR (or /tmp).

#include "ProgramRun.hpp"
#include "RunFolder.hpp"
#include "VantorCore/NetTrail/AsnTable.hpp"
#include "VantorCore/NetTrail/RawDeflate.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace asnTableBench {

namespace {

namespace fs = std::filesystem;

std::string v4Text(std::uint32_t v) {
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

// The table's files, made once per run; their folder goes when the run ends.
struct Files {
    benchtools::RunFolder folder{"tavrin-asn-bench-"};
    fs::path table = folder.path() / "asn-table.bin";
    fs::path gzipped = folder.path() / "asn-table.image.gz";

    Files() {
        std::vector<std::string> owners;
        for (int i = 0; i < 5000; ++i) owners.push_back("OWNER-" + std::to_string(i) + " Networks Ltd");
        std::vector<AsnTable::Asn> asns;
        for (std::uint32_t i = 0; i < 50000; ++i) asns.push_back({64512 + i, i % 5000, "DE"});
        std::vector<AsnTable::RangeText> v4, v6;
        // Ranges of 1,024 addresses from 16.0.0.0, 256 apart.
        for (std::uint32_t i = 0; i < 1'000'000; ++i) {
            std::uint32_t first = (16u << 24) + i * 1280;
            v4.push_back({v4Text(first), v4Text(first + 1023), i % 50000});
        }
        char text[64];
        for (std::uint32_t i = 0; i < 200'000; ++i) {
            std::snprintf(text, sizeof text, "2a00:%x:%x::", i >> 16, i & 0xFFFF);
            std::string first = text;
            std::snprintf(text, sizeof text, "2a00:%x:%x:ffff:ffff:ffff:ffff:ffff", i >> 16, i & 0xFFFF);
            v6.push_back({first, text, i % 50000});
        }
        std::string image = AsnTable::raw("2026-12-17", owners, asns, v4, v6);
        std::ofstream(table, std::ios::binary) << RawDeflate::deflate(image);
        std::ofstream(folder.path() / "asn-table.image", std::ios::binary) << image;
        [[maybe_unused]] int zipped = std::system(("gzip -f " + (folder.path() / "asn-table.image").string()).c_str());
    }
};

const Files& files() {
    static const Files made;
    return made;
}

void BM_LoadOwnerTable(benchmark::State& state) {
    const Files& f = files();
    for (auto _ : state) {
        std::optional<AsnTable> t = AsnTable::load(f.table);
        if (!t || t->rangeCount() != 1'200'000) state.SkipWithError("table did not load");
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_LoadOwnerTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GzipDecompressSameImage(benchmark::State& state) {
    const Files& f = files();
    for (auto _ : state) benchtools::runProgram({"/bin/gzip", "-dc", f.gzipped.string()});
}
BENCHMARK(BM_GzipDecompressSameImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LookUpOwner(benchmark::State& state) {
    static const std::optional<AsnTable> table = AsnTable::load(files().table);
    NetAddress address = *NetAddress::parse("20.1.2.3");
    for (auto _ : state) benchmark::DoNotOptimize(table->owner(address));
}
BENCHMARK(BM_LookUpOwner);

}  // namespace

}  // namespace asnTableBench
