#include "VantorCore/Disk/DiskUsage.hpp"

#include "VantorCore/Text/RawNames.hpp"

namespace DiskUsage {

namespace {

constexpr std::pair<Lock, std::string_view> lockNames[] = {
    {Lock::privacy, "privacy"},
    {Lock::noAccess, "noAccess"},
};
constexpr std::pair<Safety, std::string_view> safetyNames[] = {
    {Safety::safe, "safe"},
    {Safety::review, "review"},
    {Safety::keep, "keep"},
};

}  // namespace

std::string_view rawValue(Lock lock) { return RawNames::nameOf(lockNames, lock); }
std::optional<Lock> lockFrom(std::string_view raw) { return RawNames::valueOf(lockNames, raw); }
std::string_view rawValue(Safety safety) { return RawNames::nameOf(safetyNames, safety); }
std::optional<Safety> safetyFrom(std::string_view raw) { return RawNames::valueOf(safetyNames, raw); }

void jsonEncode(Json::Writer& w, const Lock& lock) { w.text(rawValue(lock)); }
void jsonEncode(Json::Writer& w, const Safety& safety) { w.text(rawValue(safety)); }

void jsonDecode(const Json::Value& v, Lock& lock) {
    const std::string raw = v.asText();
    std::optional<Lock> read = lockFrom(raw);
    if (!read) throw Json::JsonError("unknown lock \"" + raw + "\"");
    lock = *read;
}

void jsonDecode(const Json::Value& v, Safety& safety) {
    const std::string raw = v.asText();
    std::optional<Safety> read = safetyFrom(raw);
    if (!read) throw Json::JsonError("unknown safety \"" + raw + "\"");
    safety = *read;
}

}  // namespace DiskUsage
