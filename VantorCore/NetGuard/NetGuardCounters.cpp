/*
 * Adds received and sent bytes into one 32-bit count per interface name and skips a name for one
 * reading when its index has changed. The remembered indexes are shared by all calls under the
 * mutex, so a change is noticed by a single reading.
 */
#include "VantorCore/NetGuard/NetGuardCounters.hpp"

#include "Platform/Files.hpp"
#include "Platform/NetLinks.hpp"

#include <charconv>
#include <optional>

namespace NetGuardCountersReading {
namespace {

std::optional<long long> interfaceIndex(const std::filesystem::path& sysRoot, const std::string& name) {
    std::optional<std::string> text = Files::read(sysRoot / "class/net" / name / "ifindex");
    if (!text) return std::nullopt;
    long long index = 0;
    const char* end = text->data() + text->size();
    // Parsing stops at the first character that is no digit, such as a newline after the number.
    auto [at, error] = std::from_chars(text->data(), end, index);
    if (error != std::errc{} || at == text->data()) return std::nullopt;
    return index;
}

}  // namespace
}  // namespace NetGuardCountersReading

NetGuardCounters::NetGuardCounters(std::filesystem::path procRoot, std::filesystem::path sysRoot)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)) {}

std::map<std::string, std::uint64_t> NetGuardCounters::read() {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::uint64_t> out;
    for (const auto& [name, count] : NetLinks::byteCounters(procRoot_)) {
        std::optional<long long> index = NetGuardCountersReading::interfaceIndex(sysRoot_, name);
        // With no readable index the count is still reported and the remembered index stays.
        if (index) {
            auto [known, added] = indexes_.try_emplace(name, *index);
            if (!added && known->second != *index) {
                known->second = *index;
                continue;
            }
        }
        // For example 4294967290 in and 10 out make 4294967300, kept as 4.
        out[name] = (count.in + count.out) & 0xFFFF'FFFFULL;
    }
    return out;
}
