#pragma once
// The lid switch as the ACPI button driver shows it: <proc>/acpi/button/lid/<name>/state
// holds a line such as "state:      open".

#include <filesystem>
#include <optional>
#include <string_view>

namespace AcpiLid {

// "open" → false, "closed" → true; absent for any other text.
std::optional<bool> parseClosed(std::string_view stateFile);

// Whether a lid is closed: true when any lid reads closed, false when at least one reads
// and none is closed; absent on a machine without a lid switch or when none can be read.
std::optional<bool> closed(const std::filesystem::path& procRoot);

}  // namespace AcpiLid
