#pragma once
// The texts of the AI queue's two notices: the silent-job notice and the simulator-stall
// notice, as local notifications on this machine (Russian) and as pushes to paired
// devices (in each device's language).

#include "LinkCore/PushMessage.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace QueueNoticeTexts {

// Local notification identifiers: the prefix followed by the ticket id, and the one of
// the simulator-stall notice.
inline constexpr std::string_view silentPrefix = "queue-silent-";
inline constexpr std::string_view simulatorsIdentifier = "queue-simulators";

// The push kind of both notices.
inline constexpr std::string_view pushKind = "queue";

struct Local {
    std::string title;
    std::string body;
    bool operator==(const Local&) const = default;
};

Local silentJob(const std::string& jobName, std::int64_t minutes, std::int64_t behind);
Local simulatorStall(std::int64_t stalled);

// The Hebrew title and body are marked right to left where they need it.
PushMessage silentJobPush(AppLanguage language, const std::string& macName, const std::string& jobName,
                          std::int64_t minutes, std::int64_t behind);
PushMessage simulatorStallPush(AppLanguage language, const std::string& macName, std::int64_t stalled);

}  // namespace QueueNoticeTexts
