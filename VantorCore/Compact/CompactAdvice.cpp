// The advice sentences of the status answer: the overload guard's line, the snapshot's
// own advice, who keeps cores busy for minutes, and whose heavy processes load the
// machine.

#include "VantorCore/Compact/CompactStatus.hpp"

#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <algorithm>
#include <set>

namespace Compact {

namespace {

// Both limits cut from the front of the list in the order given. Entries past them are dropped
// without a remark in the sentence.
constexpr std::size_t longCPUNamed = 4;
constexpr std::size_t heavyNamed = 5;

// An entry reads like "clang pid 812 (97% for 6 min)", joined with commas. An empty list gives no
// words, so the callers test for that before building a sentence around it.
std::string longCPUList(const std::vector<LongCPUProcess>& entries) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < entries.size() && i < longCPUNamed; ++i) {
        const LongCPUProcess& e = entries[i];
        words.push_back(e.name + " pid " + std::to_string(e.pid) + " (" + truncatedText(e.averageCPU) + "% for " +
                        std::to_string(e.minutes) + " min)");
    }
    return Text::joined(words, ", ");
}

// The shift by 20 turns bytes into whole MiB and drops the rest: 1,610,612,736 bytes shows as 1536
// MB.
std::string heavyList(const std::vector<ProcessSample>& samples) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < samples.size() && i < heavyNamed; ++i) {
        const ProcessSample& s = samples[i];
        words.push_back(s.name + " pid " + std::to_string(s.pid) + " (" + truncatedText(s.cpuPercent) + "% CPU, " +
                        std::to_string(s.memoryBytes >> 20) + " MB)");
    }
    return Text::joined(words, ", ");
}

// The asking agent, worked out when first needed.
class Asker {
public:
    explicit Asker(std::optional<std::int32_t> me) : me_(me) {}
    // Keeps only the address of the function, so the caller's function object must outlive this
    // Asker.
    explicit Asker(const std::function<std::optional<std::int32_t>()>& find) : find_(&find) {}

    // Runs the lookup at most once when it returns: clearing find_ marks it done, so an empty
    // answer is kept too and not looked up again. The members are mutable because the advice
    // functions share one const Asker; nothing here locks, so an Asker belongs to one thread.
    std::optional<std::int32_t> get() const {
        if (find_ != nullptr) {
            me_ = (*find_)();
            find_ = nullptr;
        }
        return me_;
    }

private:
    mutable std::optional<std::int32_t> me_;
    mutable const std::function<std::optional<std::int32_t>()>* find_ = nullptr;
};

// A process without an agent is settled before get(), so it never triggers the lookup. Two unknown
// agents do not count as the same one: with no known asker the answer is false for every process.
bool sameAgent(std::optional<std::int32_t> agent, const Asker& me) {
    if (!agent) return false;
    const std::optional<std::int32_t> asking = me.get();
    return asking && *agent == *asking;
}

// Splits the entries into those the asker may stop and the rest, with one sentence for each group
// that is not empty. Orphaned AI tasks count as the asker's, since no agent is left to claim them.
void adviseLongCPU(std::vector<std::string>& out, const std::vector<LongCPUProcess>& entries, const Asker& me) {
    std::vector<LongCPUProcess> mine;
    std::set<std::int32_t> minePids;
    for (const LongCPUProcess& e : entries) {
        // The orphaned test comes before sameAgent, so a list of only orphaned or non-AI entries
        // needs no lookup of the asker.
        if (e.category == ProcessCategory::aiTask && (e.orphaned || sameAgent(e.agentPid, me))) {
            mine.push_back(e);
            minePids.insert(e.pid);
        }
    }
    // The rest is found by pid, not by repeating the test, so a pid named in the first sentence
    // cannot turn up in the second with the opposite advice.
    std::vector<LongCPUProcess> others;
    for (const LongCPUProcess& e : entries) {
        if (!minePids.count(e.pid)) others.push_back(e);
    }
    if (!mine.empty()) {
        out.push_back("Your AI processes have kept a core busy for minutes: " + longCPUList(mine) +
                      ". If one is stuck or no longer needed, stop it (kill_ai_process).");
    }
    if (!others.empty()) {
        out.push_back("Busy for minutes (not yours to stop): " + longCPUList(others) +
                      ". If it slows your work, tell the owner.");
    }
}

// Sorts each process into exactly one of three groups. Orphaned wins over the agent: a process
// whose agentPid still equals the asker's is listed as orphaned, not as part of the session.
// Unlike the long-CPU advice, orphans get their own sentence here.
void adviseHeavy(std::vector<std::string>& out, const std::vector<ProcessSample>& heavy, const Asker& me) {
    std::vector<ProcessSample> own, orphaned, other;
    for (const ProcessSample& s : heavy) {
        if (!s.orphaned && sameAgent(s.agentPid, me)) {
            own.push_back(s);
        } else if (s.orphaned) {
            orphaned.push_back(s);
        } else {
            other.push_back(s);
        }
    }
    if (!own.empty()) {
        out.push_back("Your session's heavy processes: " + heavyList(own) +
                      ". Stop those you no longer need (kill_ai_process).");
    }
    if (!orphaned.empty()) {
        out.push_back("Orphaned AI processes (their agent exited): " + heavyList(orphaned) + ". Safe to stop.");
    }
    if (!other.empty()) {
        // Agent pids as texts, in text order.
        std::set<std::string> agents;
        for (const ProcessSample& s : other) {
            if (s.agentPid) agents.insert(std::to_string(*s.agentPid));
        }
        // The count covers the whole group, also processes with no known agent. Three processes,
        // two under agent 501 and one without, give "agent pid 501" and "3 processes".
        const std::string count = std::to_string(other.size());
        if (agents.empty()) {
            out.push_back("Other AI sessions are running heavy work (" + count +
                          " processes): do not stop them; pace yourself.");
        } else {
            out.push_back("Other AI sessions (agent pid " +
                          Text::joined(std::vector<std::string>(agents.begin(), agents.end()), ", ") +
                          ") are running heavy work (" + count + " processes): do not stop them; pace yourself.");
        }
    }
}

// Builds the sentences in a fixed order: overload guard, the snapshot's own advice, long CPU use,
// heavy processes. One Asker serves both process steps, so the lookup is shared between them.
std::vector<std::string> adviceFor(const VantorSnapshot& snapshot, const Asker& me,
                                   const std::filesystem::path& storeDirectory) {
    std::vector<std::string> out;
    // With no guard state to load, or no advice from it, the answer simply starts with the
    // snapshot's own sentences.
    if (std::optional<OverloadGuard> guard = OverloadGuard::load(storeDirectory)) {
        if (std::optional<std::string> line = guard->agentAdvice()) out.push_back(*line);
    }
    const Assessment& assessment = snapshot.assessment;
    out.insert(out.end(), assessment.advice.begin(), assessment.advice.end());
    // A snapshot without long-CPU data is treated like one with an empty list, which adds no
    // sentence.
    adviseLongCPU(out, snapshot.longCPU.value_or(std::vector<LongCPUProcess>{}), me);
    // Heavy processes are mentioned only when the machine is above the ok level. A core kept busy
    // for minutes is reported at any level, so that step stands before this return.
    if (assessment.level == LoadLevel::ok) return out;
    adviseHeavy(out, assessment.heavyAITasks, me);
    return out;
}

}  // namespace

std::vector<std::string> advice(const VantorSnapshot& snapshot, std::optional<std::int32_t> me) {
    return advice(snapshot, me, VantorStore::directory());
}

std::vector<std::string> advice(const VantorSnapshot& snapshot, std::optional<std::int32_t> me,
                                const std::filesystem::path& storeDirectory) {
    return adviceFor(snapshot, Asker(me), storeDirectory);
}

std::vector<std::string> advice(const VantorSnapshot& snapshot, const std::function<std::optional<std::int32_t>()>& findMe) {
    return advice(snapshot, findMe, VantorStore::directory());
}

std::vector<std::string> advice(const VantorSnapshot& snapshot, const std::function<std::optional<std::int32_t>()>& findMe,
                                const std::filesystem::path& storeDirectory) {
    // The temporary Asker points at findMe, which the caller keeps alive until adviceFor has
    // returned. The advice holds only strings, so nothing refers to the function afterwards.
    return adviceFor(snapshot, Asker(findMe), storeDirectory);
}

}  // namespace Compact
