#pragma once
// Putting a defaults domain back exactly as it was: the document's bytes read before a
// run of pictures are written back after it, and a domain that had no document has none.

#include <optional>
#include <string>

namespace Render {

// The document of `name` in the configuration folder, as it is now; absent when none.
std::optional<std::string> savedDefaultsDomain(const std::string& name);
// Writes `saved` back in place of the domain's document (through a temporary file), or
// removes the document when `saved` is absent.
void restoreDefaultsDomain(const std::optional<std::string>& saved, const std::string& name);

}  // namespace Render
