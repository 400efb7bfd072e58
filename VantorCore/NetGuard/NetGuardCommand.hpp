#pragma once
// A request from another process to the internet guard's runner: pause or resume the
// guard, pin one link for a while or release the pin. The runner checks it against its
// own status before it applies it to the configuration.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetGuard/NetGuardConfig.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

struct NetGuardCommand {
    enum class Action { pause, resume, pin, unpin };
    // Why the guard will not take a command.
    enum class Refusal { off, time, unknown, notWorking };

    // The only durations, in minutes, a pause or pin may have.
    static constexpr std::array<int, 2> choices{15, 60};
    // A command is taken only while its date lies less than this from now, either way.
    static constexpr double freshFor = 30;

    Action action = Action::pause;
    std::optional<std::string> service;  // the link to pin
    std::optional<int> minutes;
    Date date{};

    bool operator==(const NetGuardCommand&) const = default;

    // Nothing when the command may be applied against that status, else the reason:
    // off while the guard is off; time for a pause or pin without an allowed duration;
    // unknown for a pin of no enabled link; notWorking for a pin of a link not ok.
    std::optional<Refusal> refusal(const NetGuardStatus& status) const;
    // The configuration with the command applied; limits count from the command's date.
    NetGuardConfig applied(const NetGuardConfig& config) const;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("action", self.action)("service", self.service)("minutes", self.minutes)("date", self.date);
    }
};

std::string_view rawValue(NetGuardCommand::Action action);
std::string_view rawValue(NetGuardCommand::Refusal refusal);
// An unknown action text throws JsonError: the whole command does not read.
void jsonEncode(Json::Writer& w, const NetGuardCommand::Action& action);
void jsonDecode(const Json::Value& v, NetGuardCommand::Action& action);
