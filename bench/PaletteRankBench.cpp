// The command palette at each keystroke over 2,000 entries: the ranking as the palette runs
// it (entries folded once when it opens), the same ranking folding every entry on each call,
// and beside them a plain filter that folds each title with ICU and keeps those containing
// the folded query. The ranking should cost at most twice the plain filter.

#include "VantorCore/Palette/CommandPalette.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace CommandPalette;

std::vector<Entry> entries(int count) {
    const char* words[] = {"Обзор",   "Очистка", "Внешний диск", "Сессия",  "Café",  "Terminal", "Настройки",
                           "Питание", "Удаление", "Обновления",  "Monitor", "Journal", "Ёлка",     "Réseau"};
    std::vector<Entry> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string title = std::string(words[i % 14]) + " " + words[(i / 14) % 14] + " " + std::to_string(i);
        out.push_back({"entry:" + std::to_string(i), title, "раздел, перенести, SSD, внешний, сеть, журнал"});
    }
    return out;
}

const std::vector<std::string> keystrokes{"н", "на", "нас", "наст", "настр", "настро"};

UsageMap usage() {
    UsageMap map;
    for (int i = 0; i < 2000; i += 40) map["entry:" + std::to_string(i)] = {i % 7 + 1, Clock::now()};
    return map;
}

void BM_PaletteRankPrepared(benchmark::State& state) {
    std::vector<Prepared> prepared;
    for (const Entry& e : entries(static_cast<int>(state.range(0)))) prepared.push_back(prepare(e));
    const UsageMap used = usage();
    const Date now = Clock::now();
    for (auto _ : state)
        for (const std::string& query : keystrokes) benchmark::DoNotOptimize(rank(prepared, query, used, now));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keystrokes.size()));
}
BENCHMARK(BM_PaletteRankPrepared)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PaletteRankFoldingEachCall(benchmark::State& state) {
    const std::vector<Entry> list = entries(static_cast<int>(state.range(0)));
    const UsageMap used = usage();
    const Date now = Clock::now();
    for (auto _ : state)
        for (const std::string& query : keystrokes) benchmark::DoNotOptimize(rank(list, query, used, now));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keystrokes.size()));
}
BENCHMARK(BM_PaletteRankFoldingEachCall)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_FoldedTitleContainment(benchmark::State& state) {
    const std::vector<Entry> list = entries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const std::string& query : keystrokes) {
            const FoldedText q = fold(query);
            std::vector<const Entry*> kept;
            for (const Entry& e : list)
                if (fold(e.title).text.find(q.text) != std::u16string::npos) kept.push_back(&e);
            benchmark::DoNotOptimize(kept);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keystrokes.size()));
}
BENCHMARK(BM_FoldedTitleContainment)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
