#include "VantorCore/Fans/FanHelperProtocol.hpp"

// Until the helper's socket link exists no helper answers.
std::unique_ptr<FanHelperProtocol> connectFanHelper(const std::filesystem::path&, std::function<void()>) {
    return nullptr;
}

bool FanHelperIDs::isCurrent(std::string_view) { return false; }
