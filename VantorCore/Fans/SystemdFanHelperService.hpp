#pragma once
// The helper as systemd knows it. The helper is installed by the owner through `pkexec`
// (its own `--install`, which copies it, writes its socket and service units and a
// polkit rule, and enables them); its state is `systemctl is-enabled` of the socket
// unit ("enabled": ready; no unit: not installed; anything else: waiting for approval);
// a restart without asking the owner goes through `systemctl restart`, which the polkit
// rule allows for that one unit. The installed copy is current when its SHA-256 equals
// that of the helper beside the application.

#include "VantorCore/Fans/FanHelperProtocol.hpp"
#include "VantorCore/Fans/FanHelperService.hpp"

#include <filesystem>
#include <string>
#include <vector>

class SystemdFanHelperService final : public FanHelperService {
public:
    struct Paths {
        std::filesystem::path helper;         // the helper beside the application
        std::filesystem::path app;            // the application's program
        std::filesystem::path installedCopy = std::string(FanHelperIDs::program);
        std::string socketUnit = std::string(FanHelperIDs::unitStem) + ".socket";
        std::string serviceUnit = std::string(FanHelperIDs::unitStem) + ".service";
        // Empty: looked up on PATH when needed.
        std::string systemctl;
        std::string pkexec;
        // The folders systemd reads unit files from. While the socket unit is in none of
        // them the system's own systemctl (one of `systemSystemctls`) would only say it is
        // not found, so it is not started for that: the state is asked every few seconds
        // while the helper is not installed. Any other systemctl is always asked.
        std::vector<std::filesystem::path> unitFolders;
        std::vector<std::string> systemSystemctls = {"/usr/bin/systemctl", "/bin/systemctl"};
    };

    explicit SystemdFanHelperService(Paths paths) : paths_(std::move(paths)) {}

    // The paths for this running application, its helper as helperFor finds it, and the
    // system manager's unit folders.
    static Paths forThisApplication();

    // The helper program of the application at `app`: in the application's folder, as an
    // installed copy keeps it; else, in a build folder, in `helper/` beside the
    // application's own folder. The one in the application's folder when neither exists.
    static std::filesystem::path helperFor(const std::filesystem::path& app);

    Status status() override;
    std::optional<std::string> install() override;
    std::optional<std::string> restart() override;
    bool programCurrent() override;

    // The state `is-enabled` reports by its output.
    static Status statusOf(const std::string& isEnabledOutput);

private:
    std::string program(const std::string& given, const char* name) const;
    // False only when `systemctl` is the system's own and no unit folder holds the socket unit.
    bool unitFileMayExist(const std::string& systemctl) const;

    Paths paths_;
};
