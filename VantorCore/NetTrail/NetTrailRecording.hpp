#pragma once
// Recorded flow events, one JSON object a line, as `tavvan nettrail --replay` and the trail
// driver read them: {"ev":"new"|"addr"|"gone"|…,"t":seconds since 1970,"id":flow,
// "processID":pid,"remoteAddress":"a.b.c.d:port" or "[v6]:port","ai":{"pid":…,"name":…,
// "cwd":…} (on "new"),"rxBytes":…,"txBytes":…,"provider":"UDP"|"TCP" (on "gone")}.

#include "VantorCore/NetTrail/NetTrailFlowEvent.hpp"

#include <optional>
#include <string_view>

namespace NetTrailRecording {

// The event of one line, trimmed of white space first. None unless the line is an object
// with "ev" as a string and "t" as a number (within
// a few thousand years of 1970). A line without a numeric "id", or of another
// kind, gives Kind::other: it still counts for its time. An address that does not parse,
// or reads "0.0.0.0" or "::", is none; a closed flow "had" its address when its line
// carries a usable one. "new" with an "ai" object holding "pid" names the flow's session
// ("name" "?" when missing, no start, "cwd" as its folder).
std::optional<NetTrailFlowEvent> parse(std::string_view line);

// The port of "a.b.c.d:port" or "[v6]:port"; 0 without one.
std::uint16_t portOf(std::string_view endpoint);

}  // namespace NetTrailRecording
