#include "VantorCore/Readings/LoadTrace.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

Date::duration seconds(double s) {
    return std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(s));
}

double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

// A figure as a float; nothing when it is not finite or no float can hold it.
std::optional<float> toFloat(double value) {
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(value);
}

std::optional<float> toFloat(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    return toFloat(*value);
}

// The double with the fewest digits that reads back as the same float, so 0.22f is
// written as 0.22 rather than 0.2199999988079071.
double shortest(float value) {
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double out = value;
    std::from_chars(buffer, written.ptr, out);
    return out;
}

float floatFigure(const Json::Value& v) {
    std::optional<float> f = toFloat(v.asReal());
    if (!f) throw Json::JsonError("a figure out of range");
    return *f;
}

void encodeFigure(Json::Writer& w, std::string_view key, const std::optional<float>& value) {
    if (!value) return;
    w.key(key);
    w.real(shortest(*value));
}

std::optional<float> decodeFigure(const Json::Value& object, std::string_view key) {
    std::optional<Json::Value> m = object.member(key);
    if (!m || m->isNull()) return std::nullopt;
    return floatFigure(*m);
}

float requiredFigure(const Json::Value& object, std::string_view key) {
    std::optional<Json::Value> m = object.member(key);
    if (!m) throw Json::JsonError("missing member \"" + std::string(key) + "\"");
    return floatFigure(*m);
}

}  // namespace

void jsonEncode(Json::Writer& w, const LoadTrace::Sample& sample) {
    w.beginObject();
    w.key("date");
    w.date(sample.date);
    encodeFigure(w, "cpu", sample.cpu);
    encodeFigure(w, "memory", sample.memory);
    encodeFigure(w, "celsius", sample.celsius);
    encodeFigure(w, "gpu", sample.gpu);
    encodeFigure(w, "disk", sample.disk);
    w.endObject();
}

void jsonDecode(const Json::Value& v, LoadTrace::Sample& sample) {
    if (!v.isObject()) throw Json::JsonError("expected an object");
    std::optional<Json::Value> date = v.member("date");
    if (!date) throw Json::JsonError("missing member \"date\"");
    sample.date = date->asDate();
    sample.cpu = requiredFigure(v, "cpu");
    sample.memory = requiredFigure(v, "memory");
    sample.celsius = decodeFigure(v, "celsius");
    sample.gpu = decodeFigure(v, "gpu");
    sample.disk = decodeFigure(v, "disk");
}

std::optional<LoadTrace::Run> LoadTrace::current() const {
    if (runs.empty()) return std::nullopt;
    return runs.back();
}

std::optional<Date> LoadTrace::levelSince() const {
    if (runs.empty()) return std::nullopt;
    const LoadLevel level = runs.back().level;
    Date since = runs.back().start;
    for (auto it = runs.rbegin(); it != runs.rend() && it->level == level; ++it) since = it->start;
    return since;
}

void LoadTrace::add(LoadLevel level, std::optional<std::string> reason, std::optional<std::string> reasonRu,
                    std::optional<std::string> reasonHe, Date at) {
    bool ok = level == LoadLevel::ok;
    if (!runs.empty() && at < runs.back().end - seconds(gapAfter)) rewind(at);
    if (!runs.empty()) {
        Run& last = runs.back();
        if (at <= last.end) return;
        if (at - last.end <= seconds(gapAfter)) {
            last.end = at;
            if (last.level == level) {
                if (!ok) {
                    last.reason = std::move(reason);
                    last.reasonRu = std::move(reasonRu);
                    last.reasonHe = std::move(reasonHe);
                }
                trim(at);
                return;
            }
        }
    }
    Run run{at, at, level, std::nullopt, std::nullopt, std::nullopt};
    if (!ok) {
        run.reason = std::move(reason);
        run.reasonRu = std::move(reasonRu);
        run.reasonHe = std::move(reasonHe);
    }
    runs.push_back(std::move(run));
    compact(at - seconds(compactAfter));
    trim(at);
}

void LoadTrace::addSample(const SystemMetrics& metrics, const std::optional<SensorReport>& sensors) {
    Date at = metrics.timestamp;
    if (!samples.empty() && secondsBetween(samples.back().date, at) < sampleEvery) return;

    const SystemMetrics::Memory& memory = metrics.memory;
    std::optional<float> cpu = toFloat(metrics.cpu.usage);
    std::optional<float> used = toFloat(static_cast<double>(memory.usedBytes) /
                                        static_cast<double>(memory.totalBytes == 0 ? 1 : memory.totalBytes));
    if (!cpu || !used) return;

    Sample sample;
    sample.date = at;
    sample.cpu = *cpu;
    sample.memory = *used;
    if (sensors) {
        sample.celsius = toFloat(sensors->cpuCelsius);
        if (sensors->gpuPercent) sample.gpu = toFloat(*sensors->gpuPercent / 100.0);
    }
    if (std::optional<SystemMetrics::Volume> boot = metrics.bootVolume()) {
        double total = static_cast<double>(boot->totalBytes);
        double free = static_cast<double>(boot->freeBytes);
        sample.disk = toFloat((total - std::min(free, total)) / std::max(total, 1.0));
    }
    samples.push_back(sample);
    trim(at);
}

void LoadTrace::note(const std::vector<RunningJob>& running, Date now) {
    for (const RunningJob& job : running) {
        bool known = std::any_of(jobStarts.begin(), jobStarts.end(), [&](const JobStart& s) { return s.id == job.id; });
        if (!known) jobStarts.push_back({job.id, job.started.value_or(now), job.label});
    }
    std::stable_sort(jobStarts.begin(), jobStarts.end(),
                     [](const JobStart& a, const JobStart& b) { return a.date < b.date; });
    trim(now);
}

LoadTrace LoadTrace::window(double s, Date now) const {
    // A span that is not finite takes in everything; a negative one nothing.
    LoadTrace out;
    if (std::isnan(s)) s = 0;
    bool everything = std::isinf(s) && s > 0;
    Date from = everything ? Date::min() : now - seconds(std::max(-3.2e9, std::min(s, 3.2e9)));
    for (const Run& r : runs) {
        if (r.end < from) continue;
        Run copy = r;
        copy.start = std::max(copy.start, from);
        out.runs.push_back(std::move(copy));
    }
    for (const JobStart& j : jobStarts) {
        if (j.date >= from) out.jobStarts.push_back(j);
    }
    for (const Sample& sample : samples) {
        if (sample.date >= from) out.samples.push_back(sample);
    }
    return out;
}

LoadTrace LoadTrace::demo(Date now, LoadLevel level) {
    auto before = [&](double s) { return now - seconds(s); };
    LoadTrace t;
    t.runs.push_back({before(7200), before(2820), LoadLevel::ok, std::nullopt, std::nullopt, std::nullopt});
    t.runs.push_back({before(2220), before(480), LoadLevel::ok, std::nullopt, std::nullopt, std::nullopt});
    bool ok = level == LoadLevel::ok;
    Run raised{before(480), ok ? before(120) : now, ok ? LoadLevel::busy : level, "CPU 84%", "процессор 84%", "מעבד 84%"};
    t.runs.push_back(raised);
    if (ok) t.runs.push_back({before(120), now, LoadLevel::ok, std::nullopt, std::nullopt, std::nullopt});

    t.jobStarts = {{"1", before(3300), "xcodebuild"}, {"2", before(540), "xcodebuild test"}, {"3", before(180), "swift test"}};

    for (int i = 0; i <= 240; ++i) {
        double m = -120 + 0.5 * i;
        if (m > -47 && m < -37) continue;
        double S = std::max((m + 10) / 10, 0.0);
        double W = 0.04 * std::sin(m / 3);
        Sample s;
        s.date = now + seconds(60 * m);
        s.cpu = static_cast<float>(0.62 * S + 0.22 + W);
        s.memory = static_cast<float>(0.52 + 0.15 * S + 0.5 * W);
        s.celsius = static_cast<float>(48 + 30 * S);
        s.gpu = static_cast<float>(0.05 + 0.25 * S);
        s.disk = 0.16f;
        t.samples.push_back(s);
    }
    return t;
}

void LoadTrace::rewind(Date to) {
    std::erase_if(runs, [&](const Run& r) { return r.start > to; });
    if (!runs.empty() && runs.back().end > to) runs.back().end = to;
    std::erase_if(jobStarts, [&](const JobStart& j) { return j.date > to; });
    std::erase_if(samples, [&](const Sample& s) { return s.date > to; });
}

void LoadTrace::compact(Date before) {
    if (runs.size() < 2) return;
    auto lasted = [](const Run& r) { return secondsBetween(r.start, r.end); };
    std::vector<Run> rebuilt;
    rebuilt.reserve(runs.size());
    rebuilt.push_back(std::move(runs.front()));
    for (size_t i = 1; i < runs.size(); ++i) {
        Run& r = runs[i];
        Run& p = rebuilt.back();
        bool merge = r.end < before && r.start <= p.end + seconds(1) && lasted(r) < shortestRun &&
                     (lasted(p) < shortestRun || p.level >= r.level);
        if (!merge) {
            rebuilt.push_back(std::move(r));
            continue;
        }
        p.end = r.end;
        if (r.level > p.level || (r.level == p.level && r.reason)) {
            p.level = r.level;
            p.reason = std::move(r.reason);
            p.reasonRu = std::move(r.reasonRu);
            p.reasonHe = std::move(r.reasonHe);
        }
    }
    runs = std::move(rebuilt);
}

void LoadTrace::trim(Date now) {
    Date keepFrom = now - seconds(keep);
    auto firstRun = std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return r.end >= keepFrom; });
    runs.erase(runs.begin(), firstRun);
    std::erase_if(jobStarts, [&](const JobStart& j) { return j.date < keepFrom; });
    Date samplesFrom = now - seconds(keepSamples);
    auto firstSample = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.date >= samplesFrom; });
    samples.erase(samples.begin(), firstSample);
}
