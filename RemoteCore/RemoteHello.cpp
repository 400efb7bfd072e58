#include "RemoteCore/RemoteHello.hpp"

#include "VantorCore/Json/JsonCoding.hpp"

namespace Remote {

std::optional<std::string> RemoteHello::encoded() const { return Json::toJson(*this, Json::Form::wire); }

std::optional<RemoteHello> RemoteHello::decoded(std::string_view bytes) {
    return Json::fromJson<RemoteHello>(bytes, Json::Form::wire);
}

}  // namespace Remote
