#pragma once
// Writing a record back over the object it was read from. A stored object may hold more
// than the record this program decodes it as (members a fuller writer added, a number the
// record would round): writing the record whole would lose them. Only what the program
// changed is set; everything else of the stored object comes out as it went in.

#include "VantorCore/Json/JsonForm.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace VantorStore {

// `stored` (JSON text) with each member whose encoding in `updated` differs from its
// encoding in `asRead` (the record as decoded from `stored`, encoded again; none when it
// did not decode) set to `updated`'s, each member `asRead` has and `updated` leaves out
// removed, and every other member of `stored` kept; written in `form`. Nothing when
// `stored` or `updated` is not a JSON object.
std::optional<std::string> withChangedMembers(std::string_view stored, const std::optional<std::string>& asRead,
                                              std::string_view updated, Json::Form form);

}  // namespace VantorStore
