#include "VantorCore/Readings/LongCPUWatch.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

double secondsFromTo(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

}  // namespace

std::vector<LongCPUProcess> LongCPUWatch::update(const std::vector<std::pair<std::string, ProcessSample>>& samples, Date now) {
    std::unordered_map<std::string, Track> next;
    std::vector<LongCPUProcess> result;
    for (const auto& [key, sample] : samples) {
        std::optional<Track> track;
        if (auto it = tracks.find(key); it != tracks.end()) track = it->second;
        // A percent that is not a finite number cannot count as busy.
        if (std::isfinite(sample.cpuPercent) && sample.cpuPercent >= threshold) {
            if (!track) track = Track{now, now, 0, 0};
            track->lastAbove = now;
            track->cpuSum += sample.cpuPercent;
            track->samples += 1;
        }
        if (!track) continue;
        if (secondsFromTo(track->lastAbove, now) > grace) continue;  // the stretch is over
        next[key] = *track;
        double length = secondsFromTo(track->since, now);
        if (length >= reportAfter) {
            LongCPUProcess p;
            p.pid = sample.pid;
            p.name = sample.name;
            p.category = sample.category;
            p.appName = sample.appName;
            p.agentPid = sample.agentPid;
            p.orphaned = sample.orphaned;
            p.minutes = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - track->since).count() / 60);
            p.averageCPU = std::round(track->cpuSum / std::max(track->samples, 1) * 10) / 10;
            result.push_back(std::move(p));
        }
    }
    tracks = std::move(next);
    std::stable_sort(result.begin(), result.end(), [](const LongCPUProcess& a, const LongCPUProcess& b) { return a.minutes > b.minutes; });
    return result;
}
