#include "VantorCore/Disk/Cleanup.hpp"

#include "VantorCore/Text/RawNames.hpp"

namespace Cleanup {

namespace {

constexpr std::pair<Removal, std::string_view> removalNames[] = {
    {Removal::contents, "contents"}, {Removal::delete_, "delete"}, {Removal::trash, "trash"},
    {Removal::command, "command"},   {Removal::admin, "admin"},
};

}  // namespace

std::string_view rawValue(Removal removal) { return RawNames::nameOf(removalNames, removal); }
std::optional<Removal> removalFrom(std::string_view raw) { return RawNames::valueOf(removalNames, raw); }

}  // namespace Cleanup
