#pragma once
// When a condition of this machine is worth a push to the paired devices, and the words of
// that push in English, Russian and Hebrew: the machine is overloaded, its boot disk is low
// on space, a terminal of the outside multiplexer waits for its user. A decision gives a
// message maker, or nothing; the caller sends it ("load", "disk", "quillo"). The rules
// keep a rate limit per key in memory only, for the life of the object, and every
// decision holds their lock from start to end (the clock and the name are read inside).

#include "LinkCore/BlockedTerminalNotice.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Quillo/QuilloTerminal.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class PushRules : public BlockedTerminalRules {
public:
    struct Seams {
        std::function<Date()> now;              // the system clock by default
        std::function<std::string()> macName;   // RemoteIdentity's device name by default
    };

    explicit PushRules(Seams seams = {});

    // `level` is "ok", "busy", "overloaded" or "critical"; the detail lines are the first
    // reason of the assessment in each language. Critical is told at once, overloaded once
    // it has lasted 300 s; "load" at most every 1800 s.
    std::optional<PushNotifier::Builder> overloaded(const std::string& level, const std::optional<std::string>& en,
                                                    const std::optional<std::string>& ru,
                                                    const std::optional<std::string>& he);
    // Free space below the threshold (both in GiB); "disk" at most every 21600 s.
    std::optional<PushNotifier::Builder> lowDisk(double freeGB, double below);
    // A terminal waiting for a sign-in is told once an hour per agent; any other wait once
    // every 20 s per terminal.
    std::optional<PushNotifier::Builder> blockedTerminal(const QuilloTerminal& terminal) override;

    // The messages, for the makers above and for tests.
    static PushMessage overloadMessage(AppLanguage language, const std::string& name,
                                       const std::optional<std::string>& en, const std::optional<std::string>& ru,
                                       const std::optional<std::string>& he);
    static PushMessage lowDiskMessage(AppLanguage language, const std::string& name, const std::string& free);
    static PushMessage blockedMessage(AppLanguage language, const QuilloTerminal& terminal, const std::string& name);

private:
    // True when `key` may fire at `now` (and records it); the lock is held.
    bool allow(const std::string& key, Date now, double every);

    Seams seams_;
    std::mutex lock_;
    std::map<std::string, Date> lastSent_;
    std::optional<Date> overloadedSince_;
};
