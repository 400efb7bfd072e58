#include "RemoteCore/RemoteHello.hpp"

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/JsonValue.hpp"

namespace Remote {

std::optional<std::string> RemoteHello::encoded() const { return Json::toJson(*this, Json::Form::store); }

std::optional<RemoteHello> RemoteHello::decoded(std::string_view bytes) {
    if (!Json::withinWireBounds(bytes)) return std::nullopt;
    return Json::fromJson<RemoteHello>(bytes, Json::Form::store);
}

}  // namespace Remote
