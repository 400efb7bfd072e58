#include "LinkCore/RemoteIdentity.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Text/EnvironmentFile.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <climits>
#include <optional>
#include <unistd.h>

namespace RemoteIdentity {

std::string deviceName(const std::filesystem::path& machineInfo) {
    if (std::optional<std::string> text = Files::read(machineInfo)) {
        std::optional<std::string> pretty = EnvironmentFile::value(*text, "PRETTY_HOSTNAME");
        if (pretty && !pretty->empty()) return *pretty;
    }
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return Utf8::repaired(host);
    return "Mac";
}

std::filesystem::path folder() { return Paths::dataHome() / Paths::productFolder / "remote"; }

bool isEnabled(const std::filesystem::path& folder) { return Files::exists(folder / "enabled"); }

}  // namespace RemoteIdentity
