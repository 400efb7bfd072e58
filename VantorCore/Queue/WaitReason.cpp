/*
 * Turns the free-form reasons of a load assessment into one raw reason, and a raw reason into an
 * English phrase. ofLoad looks for fixed phrases in the assessment's texts and answers with a
 * constant from the header; english takes such a constant, with a count for the two reasons that
 * need one. Neither keeps state between calls.
 */
#include "VantorCore/Queue/WaitReason.hpp"

#include <initializer_list>
#include <utility>

namespace {

// `noun` and `tail` bring their own leading spaces. 1 gives "1 job running", while 0 and 2 give "0
// jobs running" and "2 jobs running".
std::string counted(std::int64_t count, std::string_view noun, std::string_view tail) {
    std::string text = std::to_string(count);
    text += noun;
    if (count != 1) text += 's';
    text += tail;
    return text;
}

bool mentions(const std::vector<std::string>& reasons, std::initializer_list<std::string_view> needles) {
    for (const std::string& reason : reasons) {
        for (std::string_view needle : needles) {
            if (reason.find(needle) != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace

namespace WaitReason {

std::string english(std::string_view reason, std::optional<std::int64_t> count) {
    if (reason == running) return counted(count.value_or(0), " job", " running");
    if (reason == outsideSimulators) return counted(count.value_or(0), " simulator", " outside the queue");
    static constexpr std::pair<std::string_view, std::string_view> texts[] = {
        {settling, "the job just started has not shown in the load yet"},
        {cpu, "the CPU is full"},
        {thermal, "the Mac is hot"},
        {memory, "memory is short"},
        {disk, "the disk is almost full"},
        {simulatorService, "the simulator service is not responding"},
        {simulatorCap, "the limit of simulator jobs is reached"},
    };
    // `load` has no entry here, so it gets the same closing text as an unknown reason.
    for (const auto& [raw, text] : texts) {
        if (raw == reason) return std::string(text);
    }
    return "the Mac is busy";
}

// The order of these tests decides, not the order of `reasons`: a list naming the CPU first and
// "memory pressure" second still gives memory. Matching is case-sensitive.
std::string_view ofLoad(const std::vector<std::string>& reasons) {
    if (mentions(reasons, {"memory pressure"})) return memory;
    if (mentions(reasons, {"disk almost full", "boot disk low"})) return disk;
    if (mentions(reasons, {"thermal state critical", "thermal state serious"})) return thermal;
    if (mentions(reasons, {"CPU"})) return cpu;
    return load;
}

}  // namespace WaitReason
