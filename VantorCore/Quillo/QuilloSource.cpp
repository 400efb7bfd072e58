#include "VantorCore/Quillo/QuilloSource.hpp"

#include "Platform/Paths.hpp"

namespace QuilloSource {

std::filesystem::path defaultSocketPath() { return defaultSocketPath(Paths::home()); }

std::filesystem::path defaultSocketPath(const std::filesystem::path& home) {
    return home / ".local/state/quillo-core/default/default.sock";
}

std::vector<QuilloTerminal> readOnce(const std::filesystem::path& /*socketPath*/, double /*timeout*/) {
    // A missing socket answers an empty list at once; a socket that is there would be
    // asked for its list, which no read does yet, so no list arrives either.
    return {};
}

}  // namespace QuilloSource
