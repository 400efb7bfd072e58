#pragma once
// One notice of the notch companion app: what it is about, how severe it is, and the
// data its wording needs. The wording itself belongs to the app.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct NotchNotice {
    enum class Kind {
        jobSilent, simulatorsDown, jobFailed, jobLost, overloaded, aiPaused, aiSlowed, quitProposal, lowDisk,
        upsOnBattery, batteryLow, deviceLow, diskHealth, hot, update, internetDown, backupLink, guardPaused,
        vpnDropped, screenViewed, remoteClaude, scriptFailed, buildReady, buildFailed, checksFailed, macOverloaded,
    };
    static constexpr std::array<Kind, 26> allKinds{
        Kind::jobSilent,    Kind::simulatorsDown, Kind::jobFailed,   Kind::jobLost,      Kind::overloaded,
        Kind::aiPaused,     Kind::aiSlowed,       Kind::quitProposal, Kind::lowDisk,     Kind::upsOnBattery,
        Kind::batteryLow,   Kind::deviceLow,      Kind::diskHealth,  Kind::hot,          Kind::update,
        Kind::internetDown, Kind::backupLink,     Kind::guardPaused, Kind::vpnDropped,   Kind::screenViewed,
        Kind::remoteClaude, Kind::scriptFailed,   Kind::buildReady,  Kind::buildFailed,  Kind::checksFailed,
        Kind::macOverloaded};

    // Ordered by raw value: info 0 < warning 1 < critical 2.
    enum class Level : std::int64_t { info = 0, warning = 1, critical = 2 };

    enum class Group { queue, mac, network, scripts, dev, github, macs };
    static constexpr std::array<Group, 7> allGroups{Group::queue,   Group::mac, Group::network, Group::scripts,
                                                    Group::dev,     Group::github, Group::macs};

    Kind kind = Kind::jobSilent;
    Level level = Level::info;
    std::string name;
    std::optional<std::int64_t> number;
    std::optional<std::int64_t> number2;
    std::string text;
    std::string ref;  // identity of the source item; may be empty

    NotchNotice(Kind kind, Level level, std::string name, std::optional<std::int64_t> number,
                std::optional<std::int64_t> number2, std::string text, std::string ref)
        : kind(kind), level(level), name(std::move(name)), number(number), number2(number2), text(std::move(text)),
          ref(std::move(ref)) {}

    // The kind's raw value, ":", then `ref`, or `name` when `ref` is empty.
    std::string id() const;
    Group group() const;

    friend bool operator==(const NotchNotice&, const NotchNotice&) = default;
};

std::string_view rawValue(NotchNotice::Kind kind);
std::string_view rawValue(NotchNotice::Group group);
inline std::int64_t rawValue(NotchNotice::Level level) { return static_cast<std::int64_t>(level); }
// Exactly a case name; anything else is absent.
std::optional<NotchNotice::Kind> notchKindFrom(std::string_view raw);
std::optional<NotchNotice::Group> notchGroupFrom(std::string_view raw);
// 0, 1 or 2; anything else is absent.
std::optional<NotchNotice::Level> notchLevelFrom(std::int64_t raw);
NotchNotice::Group groupOf(NotchNotice::Kind kind);
