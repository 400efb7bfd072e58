// The uninstaller's search over 1000 apps (the model's filtered list after each change
// of its query, as the window asks for it), one pass per keystroke of five queries typed
// letter by letter (Latin and Cyrillic, some matching many names, some none), beside a
// pass of QString::contains ignoring case over the same names held as QStrings. The two
// take turns every keystroke so both see the same machine: "us_filter" and
// "us_qstring" are the time of one pass, "ratio" is the first over the second.

#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace uninstallFilterBench {
namespace {

std::vector<Uninstall::App> thousandApps() {
    const char* stems[] = {"Telegram", "Firefox", "Blender", "Обсидиан", "Krita", "Zoom", "Визуальный редактор",
                           "GIMP",     "Steam",   "Кальку",  "Thunderbird", "Inkscape", "Spotify", "Терминал"};
    std::vector<Uninstall::App> apps;
    for (int i = 0; i < 1000; ++i) {
        Uninstall::App a;
        a.name = std::string(stems[i % std::size(stems)]) + " " + std::to_string(i) + (i % 3 ? " Desktop" : " Студия");
        a.path = "/opt/app" + std::to_string(i);
        apps.push_back(std::move(a));
    }
    return apps;
}

// Every prefix of each query, as typed.
std::vector<std::string> keystrokes() {
    std::vector<std::string> out;
    for (const QString& query : {QStringLiteral("telegram"), QStringLiteral("обсид"), QStringLiteral("desk"),
                                 QStringLiteral("zzzq"), QStringLiteral("студия")}) {
        for (qsizetype n = 1; n <= query.size(); ++n) out.push_back(query.left(n).toStdString());
    }
    return out;
}

void BM_UninstallFilterPerKeystroke(benchmark::State& state) {
    const std::vector<Uninstall::App> apps = thousandApps();
    UninstallModel::Options options;
    options.background = [](std::function<void()>) {};
    UninstallModel model(options);
    model.preview(apps, std::nullopt, {}, std::nullopt);
    QStringList names;
    for (const Uninstall::App& a : apps) names << QString::fromStdString(a.name);
    const std::vector<std::string> typed = keystrokes();
    double filterUs = 0, qstringUs = 0;
    std::size_t passes = 0, found = 0;
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            for (const std::string& query : typed) {
                QElapsedTimer timer;
                timer.start();
                model.setQuery(query);
                const std::vector<Uninstall::App> shown = model.filtered();
                filterUs += static_cast<double>(timer.nsecsElapsed()) / 1000;
                const QString q = QString::fromStdString(query);
                timer.restart();
                qsizetype matched = 0;
                for (const QString& name : names) matched += name.contains(q, Qt::CaseInsensitive) ? 1 : 0;
                qstringUs += static_cast<double>(timer.nsecsElapsed()) / 1000;
                benchmark::DoNotOptimize(matched);
                found += shown.size();
                ++passes;
            }
        }
    }
    state.counters["us_filter"] = filterUs / static_cast<double>(passes);
    state.counters["us_qstring"] = qstringUs / static_cast<double>(passes);
    state.counters["ratio"] = filterUs / qstringUs;
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(passes);
}

BENCHMARK(BM_UninstallFilterPerKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace uninstallFilterBench
