// Sealing a live progress for a push beside one seal of the same record: 25 unfinished lines under
// a headline whose title and text are 1,000 user-perceived characters (accents and emoji), so that
// the trimming table is walked down to the row that fits.

#include "RemoteCore/Wire/LiveProgress.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <benchmark/benchmark.h>

namespace {

LiveProgress richProgress() {
    std::string title;
    for (int i = 0; i < 500; ++i) title += "e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467";
    LiveProgress progress{"Studio", {}, LiveProgressExtra{"5h", 40, 3}};
    LiveProgressItem head{"h", title, LiveProgressState::waiting, 2, 5, title, Clock::now(), "claude"};
    progress.items.push_back(head);
    for (int i = 0; i < 25; ++i) {
        LiveProgressItem line{"o" + std::to_string(i), title, LiveProgressState::working, std::nullopt, std::nullopt,
                              std::nullopt, Clock::now(), "quillo"};
        progress.items.push_back(line);
    }
    return progress;
}

const std::string key(32, '\x11');

void BM_LiveProgressSealed(benchmark::State& state) {
    const LiveProgress progress = richProgress();
    for (auto _ : state) benchmark::DoNotOptimize(sealed(progress, key));
}
BENCHMARK(BM_LiveProgressSealed)->Unit(benchmark::kMicrosecond);

// The reference: one seal of what the first row of the table writes for the same progress (the
// headline cut to 80 and 120 characters, 20 bare lines).
void BM_SealedBoxSealOnce(benchmark::State& state) {
    LiveProgress firstRow = richProgress();
    firstRow.items.resize(21);
    firstRow.items[0].title = Text::shortened(firstRow.items[0].title, 80, "");
    firstRow.items[0].text = Text::shortened(*firstRow.items[0].text, 120, "");
    for (std::size_t i = 1; i < firstRow.items.size(); ++i)
        firstRow.items[i] = LiveProgressItem{"", "", LiveProgressState::working, std::nullopt, std::nullopt,
                                             std::nullopt, Clock::fromSecondsSince1970(0), ""};
    for (auto _ : state) benchmark::DoNotOptimize(SealedBox::seal(firstRow, key));
}
BENCHMARK(BM_SealedBoxSealOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
