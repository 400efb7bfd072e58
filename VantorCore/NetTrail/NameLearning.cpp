/*
 * Runs the learning of names and keeps the health record in step with it. Log lines arrive through
 * line() and go to the matcher; during learn() this process's own lines are also collected, then
 * paired with the lookups just made. loadNames first learns the canaries alone, and only if the
 * matcher's dictionary no longer holds does it learn the full list. The collecting lock and the
 * matcher's lock are not held together.
 */
#include "VantorCore/NetTrail/NameLearning.hpp"

#include <algorithm>

// Named, so that a build that joins files keeps it apart from other files' helpers.
namespace nameLearningParts {

void addOnce(std::vector<std::string>& detail, const std::string& line) {
    if (std::find(detail.begin(), detail.end(), line) == detail.end()) detail.push_back(line);
}

}  // namespace nameLearningParts

using namespace nameLearningParts;

NameLearning::NameLearning(NameMatcher& matcher, Environment environment)
    : matcher_(matcher), environment_(std::move(environment)) {}

void NameLearning::line(std::string_view text) {
    if (auto ask = ResolverLog::parse(text, environment_.timeZone)) matcher_.add(*ask);
    offer(text);
}

void NameLearning::offer(std::string_view text) {
    // The closing space keeps process 12 from matching a line of process 123.
    const std::string mark = "client pid: " + std::to_string(environment_.pid) + " ";
    std::lock_guard guard(lock_);
    if (collecting_ && text.find(mark) != std::string_view::npos) lines_.emplace_back(text);
}

NameDictionary NameLearning::learn(const std::vector<std::string>& names, const std::vector<std::string>& canaries) {
    {
        // Leftovers of an earlier run go before collecting starts. The lock is released for the
        // lookups, since offer() needs it to store lines meanwhile.
        std::lock_guard guard(lock_);
        lines_.clear();
        collecting_ = true;
    }
    std::vector<NameDictionary::Asked> asked;
    for (const std::string& name : names) {
        Date start = environment_.now();
        // Held in a variable so that the end time below is read after the lookup returned.
        std::vector<std::string> addresses = environment_.lookup(name);
        asked.push_back({name, start, environment_.now(), std::move(addresses)});
        // The pause exceeds the two 20 ms slacks that widen neighbouring windows, which keeps one
        // lookup's records out of the next one's window.
        environment_.sleep(0.05);
    }
    environment_.sleep(2.0);  // the last lookups reach the log
    std::vector<std::string> taken;
    {
        std::lock_guard guard(lock_);
        // Stopping and taking the lines under one lock leaves no gap in which a line could be
        // added and lost.
        collecting_ = false;
        taken.swap(lines_);
    }
    std::vector<ResolverLog::Ask> lines;
    for (const std::string& text : taken)
        if (auto ask = ResolverLog::parse(text, environment_.timeZone)) lines.push_back(*ask);
    return NameDictionary::learn(asked, lines, environment_.pid, canaries, environment_.macBuild, environment_.now());
}

NameLearning::Outcome NameLearning::loadNames(const std::optional<std::string>& listText) {
    if (!listText) return {NetTrailHealth::State::degraded, "public name list missing"};
    const NameDictionary::List list = NameDictionary::parseList(*listText);
    environment_.sleep(1.0);
    const NameDictionary current = matcher_.dictionary();
    const NameDictionary probe = learn(list.canaries, list.canaries);
    const bool young = Clock::secondsBetween(current.learned, environment_.now()) < keepSeconds;
    // Comparing with true matters: saltUnchanged gives nothing when no canary is shared, and that
    // too means learning anew.
    const bool keep = young && current.saltUnchanged(probe.canaries) == true &&
                      current.macBuild == environment_.macBuild && !current.names.empty();
    std::size_t learned = current.names.size();
    if (!keep) {
        NameDictionary fresh = learn(list.names, list.canaries);
        learned = fresh.names.size();
        // Saved first, because the next line moves the dictionary away.
        if (environment_.save) environment_.save(fresh);
        matcher_.replace(std::move(fresh));
    }
    return namesResult(probe, learned, list.names.size());
}

NameLearning::Outcome NameLearning::namesResult(const NameDictionary& probe, std::size_t learned, std::size_t listed) {
    if (probe.canaries.empty()) return {NetTrailHealth::State::degraded, "no canary line in the resolver log"};
    // Of 100 listed names, 49 learned is degraded and 50 is ok.
    if (learned < listed / 2)
        return {NetTrailHealth::State::degraded,
                "dictionary: " + std::to_string(learned) + " of " + std::to_string(listed) + " names"};
    return {NetTrailHealth::State::ok, std::nullopt};
}

void NameLearning::apply(const Outcome& outcome, NetTrailHealth& health) {
    health.names = outcome.names;
    if (outcome.detail) addOnce(health.detail, *outcome.detail);
}

void NameLearning::logStreamStarted(NetTrailHealth& health) {
    // The prefix ties this to the texts written by logStreamFailed and logStreamEnded; reword them
    // together.
    std::erase_if(health.detail, [](const std::string& line) { return line.starts_with("log stream"); });
    // A degraded state is left as it is; only unavailable returns to starting.
    if (health.names == NetTrailHealth::State::unavailable) health.names = NetTrailHealth::State::starting;
}

void NameLearning::logStreamFailed(NetTrailHealth& health) {
    health.names = NetTrailHealth::State::unavailable;
    addOnce(health.detail, "log stream could not start");
}

void NameLearning::logStreamEnded(NetTrailHealth& health) {
    health.names = NetTrailHealth::State::degraded;
    addOnce(health.detail, "log stream ended");
}

void NameLearning::resolverLogAbsent(NetTrailHealth& health) {
    health.names = NetTrailHealth::State::unavailable;
    addOnce(health.detail, "no resolver log on this system");
}
