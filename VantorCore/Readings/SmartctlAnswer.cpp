/*
 * Obtains smartctl's JSON for a disk and reduces it to a verdict with an optional pass flag and
 * attribute table. The source from system chooses on each call between run, which starts smartctl
 * in this process's name, and askHelper, which waits for another process. Only run knows the exit
 * status, so meaning falls back to the status inside the JSON for helper answers. Malformed or
 * missing JSON fields become empty optionals instead of exceptions.
 */
#include "VantorCore/Readings/SmartctlAnswer.hpp"

#include "Platform/Smartctl.hpp"
#include "VantorCore/Fans/FanHelperPing.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <future>
#include <memory>
#include <unistd.h>

namespace smartctlAnswerFile {
namespace {

// The result points into the given object, so it is valid only while that JSON value lives. Null
// for a non-object lets lookups be chained without type checks.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The range is checked before narrowing: 256 read as a std::uint8_t gives nothing, where a bare
// cast would give 0. Negative numbers, fractions and strings give nothing too.
template <class T> std::optional<T> number(const nlohmann::json* value) {
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n > std::numeric_limits<T>::max()) return std::nullopt;
        return static_cast<T>(n);
    }
    const auto n = value->get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(n);
}

// One table entry; nothing without a usable ID and raw value.
std::optional<HDDHealth::ATAAttribute> entryOf(const nlohmann::json& item) {
    std::optional<std::uint8_t> id = number<std::uint8_t>(member(item, "id"));
    const nlohmann::json* raw = member(item, "raw");
    std::optional<std::uint64_t> rawValue = raw ? number<std::uint64_t>(member(*raw, "value")) : std::nullopt;
    if (!id || *id == 0 || !rawValue) return std::nullopt;
    HDDHealth::ATAAttribute entry;
    entry.id = *id;
    const nlohmann::json* flags = member(item, "flags");
    entry.flags = (flags ? number<std::uint16_t>(member(*flags, "value")) : std::nullopt).value_or(0);
    entry.value = number<std::uint8_t>(member(item, "value")).value_or(0);
    entry.worst = number<std::uint8_t>(member(item, "worst")).value_or(0);
    // Keeps the low 48 bits, the six raw bytes of an ATA attribute: 0x1000000000005 becomes 5.
    entry.raw = *rawValue & 0xFFFF'FFFF'FFFFull;
    return entry;
}

// A missing table gives nothing, but an array without usable entries gives an empty list, which
// meaning still counts as a reading.
std::optional<std::vector<HDDHealth::ATAAttribute>> tableOf(const nlohmann::json& root) {
    const nlohmann::json* attributes = member(root, "ata_smart_attributes");
    const nlohmann::json* table = attributes ? member(*attributes, "table") : nullptr;
    if (!table || !table->is_array()) return std::nullopt;
    std::vector<HDDHealth::ATAAttribute> entries;
    for (const nlohmann::json& item : *table)
        if (std::optional<HDDHealth::ATAAttribute> entry = entryOf(item)) entries.push_back(*entry);
    return entries;
}

}  // namespace
}  // namespace smartctlAnswerFile

namespace SmartctlAnswers {

Meaning meaning(const SmartctlAnswer& answer) {
    using namespace smartctlAnswerFile;
    // With exceptions turned off, a parse error yields a discarded value, which the object test
    // below rejects.
    const nlohmann::json root = nlohmann::json::parse(answer.json, nullptr, false);
    if (!root.is_object()) return {};
    std::optional<int> status = answer.exitStatus;
    if (!status) {
        const nlohmann::json* smartctl = member(root, "smartctl");
        status = smartctl ? number<int>(member(*smartctl, "exit_status")) : std::nullopt;
    }
    if (!status) return {};
    // Bit 0 is tested first, so status 3 means noSMART while 2 or 4 means none. Status 64 passes
    // both tests and the JSON is read.
    if (*status & 0x1) return {Verdict::noSMART, std::nullopt, std::nullopt};
    if (*status & 0x6) return {};
    Meaning meaning;
    const nlohmann::json* smartStatus = member(root, "smart_status");
    const nlohmann::json* passed = smartStatus ? member(*smartStatus, "passed") : nullptr;
    if (passed && passed->is_boolean()) meaning.passed = passed->get<bool>();
    meaning.table = tableOf(root);
    // The comparison holds only when the flag is present and false. A disk that passed but has no
    // table is therefore noSMART.
    meaning.verdict = meaning.table || meaning.passed == false ? Verdict::reading : Verdict::noSMART;
    return meaning;
}

std::optional<SmartctlAnswer> run(const std::string& program, const std::string& disk, double deadline) {
    if (program.empty()) return std::nullopt;
    Bounded::Result result = Smartctl::run(program, disk, deadline);
    // A nonzero exit status is kept, since meaning needs its bits.
    if (result.timedOut || result.status < 0) return std::nullopt;
    return SmartctlAnswer{std::move(result.output), result.status};
}

std::optional<SmartctlAnswer> askHelper(const std::filesystem::path& socket, const std::string& disk, double wait) {
    using Outcome = std::optional<SmartctlAnswer>;
    std::unique_ptr<FanHelperProtocol> helper = connectFanHelper(socket, nullptr);
    if (!helper) return std::nullopt;
    // The reply may come after the wait is over: the promise outlives this call.
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> answer = promise->get_future();
    helper->smartctlReading(disk, [promise](bool ok, std::string message) {
        // The callback may set the promise only once; a second call would throw std::future_error.
        // The status is left empty because the helper's message carries only the JSON.
        promise->set_value(ok ? Outcome(SmartctlAnswer{std::move(message), std::nullopt}) : std::nullopt);
    });
    Outcome outcome;
    // get is called only once the result is ready, as it would otherwise block beyond the wait.
    // This function still holds the promise, so a callback dropped without being called shows up
    // as a timeout, not as a broken promise.
    if (answer.wait_for(std::chrono::duration<double>(wait)) == std::future_status::ready) outcome = answer.get();
    helper.reset();  // ends the link; a reply still owed is answered as a failure and dropped
    return outcome;
}

Source system() {
    return [](const std::string& disk) -> std::optional<SmartctlAnswer> {
        if (::geteuid() == 0) return run(Smartctl::find(std::getenv("PATH")), disk, Smartctl::deadline);
        return askHelper(FanHelperPing::socketPath(), disk);
    };
}

}  // namespace SmartctlAnswers
