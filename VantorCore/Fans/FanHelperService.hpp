#pragma once
// The helper as the service manager knows it: whether its unit is installed and enabled,
// installing it (the owner is asked for the administrator's password), restarting it,
// and whether the installed copy is the helper that came with this application. Every
// call may block; the controller makes the slow ones off the GUI thread.

#include <optional>
#include <string>

class FanHelperService {
public:
    enum class Status { enabled, requiresApproval, notRegistered };

    virtual ~FanHelperService() = default;

    virtual Status status() = 0;
    // Installs (or installs again) the helper from beside the application; nothing on
    // success, else the reason and the command that does it by hand.
    virtual std::optional<std::string> install() = 0;
    // Restarts the installed helper without asking the owner; nothing on success, else
    // the refusal.
    virtual std::optional<std::string> restart() = 0;
    // The installed copy is byte for byte the helper beside the application.
    virtual bool programCurrent() = 0;
};
