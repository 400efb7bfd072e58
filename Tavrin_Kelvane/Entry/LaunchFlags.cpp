#include "Tavrin_Kelvane/Entry/LaunchFlags.hpp"

#include "Tavrin_Kelvane/Fans/FanEnvironment.hpp"
#include "VantorCore/Fans/FanHelperPing.hpp"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <array>
#include <memory>
#include <istream>
#include <iterator>
#include <ostream>

namespace LaunchFlags {

namespace {

bool has(const std::vector<std::string>& arguments, const std::string& flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

// The argument after the first occurrence of `flag`; nothing when the flag is absent or last.
std::optional<std::string> valueOf(const std::vector<std::string>& arguments, const std::string& flag) {
    auto at = std::find(arguments.begin(), arguments.end(), flag);
    if (at == arguments.end() || std::next(at) == arguments.end()) return std::nullopt;
    return *std::next(at);
}

// The event loop of the helper flags when no application object exists yet.
int qtArgc = 1;
char qtName[] = "tavrin-kelvane";
char* qtArgv[] = {qtName, nullptr};

}  // namespace

Flags parse(const std::vector<std::string>& arguments) {
    Flags flags;
    constexpr std::array<std::pair<const char*, HelperFlag>, 3> helpers{{
        {"--fan-helper-register", HelperFlag::registerHelper},
        {"--fan-helper-reinstall", HelperFlag::reinstall},
        {"--fan-helper-ping", HelperFlag::ping},
    }};
    for (const auto& [flag, helper] : helpers) {
        if (has(arguments, flag)) {
            flags.helper = helper;
            return flags;
        }
    }
    // Flags without a value, and flags whose value is needed.
    constexpr std::array<std::pair<const char*, bool>, 4> deferred{{
        {"--new-terminal", false},
        {"--add-mac", true},
        {"--my-macs", false},
        {"--attach-terminal", true},
    }};
    for (const auto& [flag, takesValue] : deferred) {
        if (!has(arguments, flag)) continue;
        if (!takesValue) {
            flags.deferred.push_back({flag, std::nullopt});
        } else if (std::optional<std::string> value = valueOf(arguments, flag)) {
            flags.deferred.push_back({flag, value});
        }
    }
    flags.render = valueOf(arguments, "--render");
    flags.dark = has(arguments, "--dark");
    flags.tryMain = has(arguments, "--try-main");
    flags.openMove = has(arguments, "--open-move");
    return flags;
}

std::optional<std::string> addMacLink(const Deferred& flag, std::istream& in) {
    if (flag.flag != "--add-mac" || !flag.value) return std::nullopt;
    if (*flag.value != "-") return flag.value;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<int> handleBeforeStart(const Flags& flags, std::ostream& out) {
    if (flags.helper == HelperFlag::ping) return FanHelperPing::ping(FanHelperPing::socketPath(), out);
    if (flags.helper) {
        // The controller lives on an event loop: registering waits for the owner's
        // password off this thread, and its answer comes back here.
        std::optional<QCoreApplication> application;
        if (!QCoreApplication::instance()) application.emplace(qtArgc, qtArgv);
        std::unique_ptr<FanController> fans = FanEnvironment::makeController(false);
        QEventLoop loop;
        bool done = false;
        auto finished = [&] {
            done = true;
            loop.quit();
        };
        if (*flags.helper == HelperFlag::registerHelper) {
            fans->registerHelper(finished);
        } else {
            fans->reinstall(finished);
        }
        if (!done) loop.exec();
        // "helper:", the state and the controller's message, one blank apart.
        out << "helper: " << fans->helper().description() << ' ' << fans->message().value_or("") << '\n';
        return 0;
    }
    // The terminal flags, --add-mac and --my-macs run once the application is up; the
    // pictures of --render are drawn instead of starting it (Render/RenderCommand.hpp),
    // and --try-main runs the main window over a preview monitor (Entry/TryMain.hpp).
    return std::nullopt;
}

}  // namespace LaunchFlags
