/*
 * Reads and writes the configuration as JSON, turning a missing folder, an unreadable file or a
 * failed decoding into the inactive default.
 */
#include "TermCore/Runners/RunnersConfig.hpp"

#include "LinkCore/RemoteFolder.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

namespace {

constexpr const char* fileName = "runners-config.json";

}  // namespace

RunnersConfig RunnersConfig::load() { return load(RemoteIdentity::folder()); }

RunnersConfig RunnersConfig::load(const std::filesystem::path& path) {
    std::optional<RemoteIdentity::RemoteFolder> folder = RemoteIdentity::RemoteFolder::open(path, false);
    if (!folder) return {};
    int error = 0;
    std::optional<std::string> text = folder->read(fileName, error);
    if (!text) return {};
    // Text that does not decode gives the default as a whole, never a partly filled list.
    return Json::fromJson<RunnersConfig>(*text, Json::Form::store).value_or(RunnersConfig{});
}

void RunnersConfig::save() const {
    if (std::optional<std::string> text = Json::toJson(*this, Json::Form::store, true))
        RemoteIdentity::writePrivate(*text, fileName);
}
