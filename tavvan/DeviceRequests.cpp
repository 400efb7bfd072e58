/*
 * Encodes one device request as a line of JSON and appends it to the record in the remote folder.
 */
#include "tavvan/DeviceRequests.hpp"

#include "LinkCore/RemoteFolder.hpp"
#include "LinkCore/RemoteIdentity.hpp"

namespace RemoteServices {

bool recordDeviceRequest(std::string_view op, const Term::RemoteGateway::Asker& asker) {
    const DeviceRequest request{Clock::now(), asker.id, asker.name, std::string(op), asker.relayed};
    const std::optional<std::string> line = Json::toJson(request, Json::Form::wire);
    if (!line) return false;
    const std::optional<RemoteIdentity::RemoteFolder> folder = RemoteIdentity::RemoteFolder::open(RemoteIdentity::folder(), true);
    // The newline keeps one request per line. A folder that did not open gives false, as a failed
    // append does.
    return folder && folder->append(deviceRequestsFile, *line + "\n", deviceRequestsRotateAt);
}

}  // namespace RemoteServices
