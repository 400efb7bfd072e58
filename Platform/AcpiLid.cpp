/*
 * Reads the state file of each lid under the given proc folder and merges the answers into one,
 * with parseClosed judging each text. Files that cannot be read or understood are passed over, so
 * they never count as open.
 */
#include "Platform/AcpiLid.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace AcpiLid {

namespace {

// The state file is a few bytes; a larger one is not the driver's.
constexpr std::uint64_t stateLimit = 4096;

}  // namespace

std::optional<bool> parseClosed(std::string_view stateFile) {
    // Only the first line matters; without a line break the whole text is taken.
    std::string_view line = stateFile.substr(0, stateFile.find('\n'));
    constexpr std::string_view label = "state:";
    if (line.substr(0, label.size()) != label) return std::nullopt;
    std::string_view value = TextFile::trimmed(line.substr(label.size()));
    if (value == "open") return false;
    if (value == "closed") return true;
    return std::nullopt;
}

std::optional<bool> closed(const std::filesystem::path& procRoot) {
    std::error_code ec;
    std::vector<std::filesystem::path> lids;
    // A missing folder sets `ec`, which leaves the list empty and the answer absent.
    for (std::filesystem::directory_iterator it(procRoot / "acpi/button/lid", ec), end; !ec && it != end; it.increment(ec))
        lids.push_back(it->path());
    std::sort(lids.begin(), lids.end());
    std::optional<bool> answer;
    for (const auto& lid : lids) {
        std::optional<std::string> text = Files::readRegular(lid / "state", stateLimit);
        if (!text) continue;
        std::optional<bool> one = parseClosed(*text);
        if (!one) continue;
        // One closed lid decides; an open one is only noted, as a later lid may be closed.
        if (*one) return true;
        answer = false;
    }
    return answer;
}

}  // namespace AcpiLid
