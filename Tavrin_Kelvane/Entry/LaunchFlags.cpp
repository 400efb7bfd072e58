#include "Tavrin_Kelvane/Entry/LaunchFlags.hpp"

#include "VantorCore/Fans/FanHelperPing.hpp"
#include "VantorCore/Fans/FanController.hpp"

#include <algorithm>
#include <array>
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

void notInThisBuild(std::ostream& out, const std::string& flag) {
    out << "tavrin-kelvane: " << flag << ": not in this build\n";
}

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

std::optional<int> handleBeforeStart(const Flags& flags, std::ostream& out) {
    if (flags.helper) {
        FanController fans;
        // "helper:", the state and the controller's message, one blank apart.
        auto printHelper = [&] { out << "helper: " << fans.helper().description() << ' ' << fans.message().value_or("") << '\n'; };
        switch (*flags.helper) {
        case HelperFlag::registerHelper:
            fans.registerHelper();
            printHelper();
            return 0;
        case HelperFlag::reinstall:
            fans.reinstall(printHelper);
            return 0;
        case HelperFlag::ping:
            return FanHelperPing::ping(FanHelperPing::socketPath(), out);
        }
    }
    // Terminals and paired machines are not part of this build: the deferred actions say
    // so and start-up goes on.
    for (const Deferred& d : flags.deferred) notInThisBuild(out, d.flag);
    if (flags.render) {
        notInThisBuild(out, "--render");
        return 1;
    }
    if (flags.tryMain) {
        notInThisBuild(out, "--try-main");
        return 1;
    }
    return std::nullopt;
}

}  // namespace LaunchFlags
