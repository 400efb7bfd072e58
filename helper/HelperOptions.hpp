#pragma once
// The helper's command line: what it does (serve, give back, install, uninstall) and the
// places it works on, each replaceable for tests.

#include "VantorCore/Fans/HelperService.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

struct HelperOptions {
    enum class Action { serve, handBack, install, uninstall };
    Action action = Action::serve;
    std::optional<std::filesystem::path> socket;   // else the service manager's socket (fd 3)
    HelperService::Places places;
    std::optional<std::filesystem::path> app;      // the only program that may connect
    std::optional<uid_t> uid;                      // the user who may connect, besides root
    std::filesystem::path copyFolder = "/usr/local/libexec/tavrin-kelvane";
    std::filesystem::path unitFolder = "/etc/systemd/system";
    std::filesystem::path polkitFolder = "/etc/polkit-1/rules.d";
    // The smartctl the helper runs for the application; never looked up on PATH.
    std::filesystem::path smartctl = "/usr/sbin/smartctl";
};

// A command line the helper cannot act on.
struct HelperUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws HelperUsageError.
HelperOptions parseHelperOptions(const std::vector<std::string>& arguments);
