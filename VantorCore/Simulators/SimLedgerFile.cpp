// simulators.json and its lock: the locked change, the plain reads and the claims.

#include "VantorCore/Simulators/SimLedger.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// How old a ledger may be for current() to answer it.
constexpr double freshFor = 60.0;

fs::path ledgerFile(const fs::path& dataDirectory) { return dataDirectory / "simulators.json"; }
fs::path lockFile(const fs::path& dataDirectory) { return dataDirectory / "simulators.lock"; }

std::optional<SimLedger> decodeLedger(const std::string& text) {
    return Json::fromJson<SimLedger>(text, Json::Form::queue);
}

// Drops the claims made more than idleAfter seconds before now, keeping the order.
void dropOldClaims(std::vector<SimLedger::Claim>& claims, Date now) {
    std::erase_if(claims, [now](const SimLedger::Claim& c) {
        return Clock::secondsBetween(c.at, now) > SimLedger::idleAfter;
    });
}

}  // namespace

Date SimLedger::distantPast() { return Clock::distantPast(); }

SimLedger SimLedger::change(const std::function<void(SimLedger&)>& body) {
    return change(VantorStore::directory(), body);
}

SimLedger SimLedger::change(const fs::path& dataDirectory, const std::function<void(SimLedger&)>& body) {
    Files::createDirectories(dataDirectory);
    // Without a lock file the change still runs, unlocked, rather than not at all.
    std::optional<Files::FileLock> lock;
    try {
        lock.emplace(Files::FileLock::acquire(lockFile(dataDirectory)));
    } catch (const Files::FileError&) {
    }

    const fs::path file = ledgerFile(dataDirectory);
    SimLedger ledger;
    if (std::optional<std::string> text = Files::read(file)) {
        if (std::optional<SimLedger> read = decodeLedger(*text)) {
            ledger = std::move(*read);
        } else if (text->find_first_not_of(" \t\r\n") != std::string::npos) {
            // Only a file with something in it is worth keeping.
            VantorStore::setAside(file);
        }
    } else if (Files::exists(file)) {
        // A folder, a pipe or an outsize file in its place is kept as well.
        VantorStore::setAside(file);
    }
    body(ledger);
    if (std::optional<std::string> bytes = Json::toJson(ledger, Json::Form::queue)) {
        Files::writeAtomically(file, *bytes, 0644);
    }
    return ledger;
}

std::optional<SimLedger> SimLedger::load() { return load(VantorStore::directory()); }

std::optional<SimLedger> SimLedger::load(const fs::path& dataDirectory) {
    std::optional<std::string> text = Files::read(ledgerFile(dataDirectory));
    if (!text) return std::nullopt;
    return decodeLedger(*text);
}

std::optional<SimLedger> SimLedger::current(Date now) { return current(VantorStore::directory(), now); }

std::optional<SimLedger> SimLedger::current(const fs::path& dataDirectory, Date now) {
    std::optional<SimLedger> ledger = load(dataDirectory);
    if (ledger && Clock::secondsBetween(ledger->updated, now) > freshFor) return std::nullopt;
    return ledger;
}

void SimLedger::claim(const std::vector<std::string>& keys, std::optional<std::int32_t> agent, bool boots, Date now) {
    claim(VantorStore::directory(), keys, agent, boots, now);
}

void SimLedger::claim(const fs::path& dataDirectory, const std::vector<std::string>& keys,
                      std::optional<std::int32_t> agent, bool boots, Date now) {
    change(dataDirectory, [&](SimLedger& ledger) { ledger.addClaim(keys, agent, boots, now); });
}

void SimLedger::addClaim(const std::vector<std::string>& keys, std::optional<std::int32_t> agent, bool boots,
                         Date now) {
    dropOldClaims(claims, now);
    if (keys.empty() && !boots) return;
    const std::vector<std::string> named = keys.empty() ? std::vector<std::string>{""} : keys;
    for (const std::string& key : named) {
        claims.push_back(Claim{key, agent, now, boots ? std::nullopt : std::optional<bool>(false)});
    }
}
