/*
 * Answers whether each remote access feature is switched on by looking at its file in the given
 * folder, one by mere existence, one by a decoded flag and one through the runners' own
 * configuration. Nothing is cached, so a changed file counts at the next call.
 */
#include "TermCore/Host/RemoteSettings.hpp"

#include "Platform/Files.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <vector>

namespace Term::RemoteSettings {

namespace fs = std::filesystem;

namespace {

struct Switch {
    std::optional<bool> enabled;
    template <class Io, class Self> static void fields(Io& io, Self& self) { io("enabled", self.enabled); }
};


template <class T> std::optional<T> read(const fs::path& file) {
    auto text = Files::read(file);
    if (!text) return std::nullopt;
    return Json::fromJson<T>(*text, Json::Form::store);
}

}  // namespace

fs::path folder() { return TermPaths::supportFolder() / "remote"; }

bool remoteAccessOn(const fs::path& folder) {
    std::error_code ec;
    // The error_code form returns false instead of throwing when the folder cannot be examined.
    return fs::exists(folder / "enabled", ec);
}

bool connectorOn(const fs::path& folder) {
    auto settings = read<Switch>(folder / "claude-remote.json");
    // A file without the "enabled" field counts as off.
    return settings && settings->enabled.value_or(false);
}

bool runnersOn(const fs::path& folder) {
    return RunnersConfig::load(folder).active();
}

}  // namespace Term::RemoteSettings
