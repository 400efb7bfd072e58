// The rules of the guard's record that do not need a sample: whether it is acting, and
// what agents are told about it.

#include "VantorCore/Guard/OverloadGuard.hpp"

#include <string>
#include <vector>

// In MB; 0 stands for no ceiling, as agentAdvice mentions one only from 1 up.
std::vector<std::int64_t> OverloadGuard::ceilingChoices() { return {0, 4096, 6144, 8192, 12288}; }

// Stays true during a release, because releaseBatch clears slowing only once no demoted process is
// left.
bool OverloadGuard::isActing() const { return slowing || !paused.empty(); }

std::optional<std::string> OverloadGuard::agentAdvice() const {
    std::vector<std::string> sentences;
    if (ceilingMB >= 1) {
        sentences.push_back("every process started by AI has a memory ceiling of " + std::to_string(ceilingMB / 1024) +
                            " GB set by the owner in Tavrin Kelvane: the kernel ends a process over it (killed, SIGKILL); "
                            "keep jobs smaller or ask the owner to raise it");
    }
    if (slowing) {
        sentences.push_back("Tavrin Kelvane runs AI processes at background priority while the Mac is overloaded (" +
                            std::to_string(demoted.size()) + " now)");
    }
    // Bytes are cut down to whole MB: 1610612736 gives 1536. The time limit in the text is a
    // literal and does not follow longestPause.
    for (const Paused& tree : paused) {
        sentences.push_back("paused " + tree.name + " (pid " + std::to_string(tree.root) + " and its children, " +
                            std::to_string(tree.bytes / 1048576) + " MB) until memory recovers, at most 10 min");
    }
    // Returning here also guarantees that the text has a first character to capitalise below.
    if (sentences.empty()) return std::nullopt;

    std::string advice;
    for (const std::string& sentence : sentences) {
        if (!advice.empty()) advice += "; ";
        advice += sentence;
    }
    // Every sentence begins with a plain ASCII letter.
    if (advice[0] >= 'a' && advice[0] <= 'z') advice[0] = static_cast<char>(advice[0] - 'a' + 'A');
    advice += ".";
    // Same condition as isActing: a ceiling alone is reported without asking agents to hold back
    // work.
    if (slowing || !paused.empty()) advice += " Start nothing heavy.";
    if (!paused.empty()) advice += " A paused command is not hung: it continues by itself.";
    return advice;
}
