/*
 * Saves and restores a defaults document as raw bytes, without parsing it; the saving call has to
 * come before the first change to the domain.
 */
#include "Tavrin_Kelvane/Render/DefaultsRestore.hpp"

#include "Platform/Files.hpp"
#include "Platform/UserDefaults.hpp"

namespace Render {

namespace {

std::filesystem::path documentOf(const std::string& name) { return UserDefaults::defaultFolder() / (name + ".json"); }

}  // namespace

std::optional<std::string> savedDefaultsDomain(const std::string& name) { return Files::read(documentOf(name)); }

void restoreDefaultsDomain(const std::optional<std::string>& saved, const std::string& name) {
    // An empty document still counts as saved and is written back, not removed.
    if (saved) {
        Files::writeAtomically(documentOf(name), *saved, 0600);
    } else {
        Files::remove(documentOf(name));
    }
}

}  // namespace Render
