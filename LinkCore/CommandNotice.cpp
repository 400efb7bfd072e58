#include "LinkCore/CommandNotice.hpp"

#include "VantorCore/Text/CommandLineSecrets.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <cmath>

namespace CommandNotice {

namespace {

PushMessage text(AppLanguage language, const std::string& what, long long minutes, bool success,
                 std::optional<std::int32_t> code, const std::string& session) {
    const std::string m = std::to_string(minutes);
    const std::string ran =
        minutes < 1 ? Language::text(language, "under a minute", "меньше минуты", "פחות מדקה")
                    : Language::text(language, m + " min", m + " мин", m + " דק׳");
    PushMessage message;
    message.kind = "command";
    message.title = success ? Language::text(language, "Command finished", "Команда выполнена", "הפקודה הסתיימה")
                            : Language::text(language, "Command failed", "Команда завершилась с ошибкой", "הפקודה נכשלה");
    std::string codePart;
    if (!success) {
        const std::string c = std::to_string(code.value_or(0));
        codePart = Language::text(language, ", exit code " + c, ", код " + c, ", קוד " + c);
    }
    message.body = what + " — " + ran + codePart;
    message.session = session;
    return message;
}

}  // namespace

PushNotifier::Builder message(const Finished& finished) {
    // Masked before the cut, so a cut cannot leave part of a secret in view.
    const std::string what =
        finished.command ? Text::clipped(Text::withoutSecrets(*finished.command), 80, "") : finished.title;
    const long long minutes = std::llround(finished.duration / 60);
    const bool success = !finished.exitCode || *finished.exitCode == 0;
    return [what, minutes, success, code = finished.exitCode, session = finished.session](AppLanguage language) {
        return text(language, what, minutes, success, code, session);
    };
}

bool wants(const RemotePushRegistration& device, double duration) {
    const std::int64_t minutes = device.commandMinutes < 2 ? 1 : device.commandMinutes;
    return device.commands && duration >= static_cast<double>(minutes) * 60;
}

void post(const Finished& finished) {
    const double duration = finished.duration;
    PushNotifier::post("command", std::nullopt,
                       [duration](const RemotePushRegistration& d) { return wants(d, duration); }, message(finished));
}

}  // namespace CommandNotice
