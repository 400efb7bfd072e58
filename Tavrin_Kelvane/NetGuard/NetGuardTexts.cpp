/*
 * Turns guard states, history events and settings into finished sentences, without keeping any
 * state of its own. summary() also names the symbol and says whether the state is calm, which
 * NetGuardLine uses to decide whether to appear at all. Numbers that come from clocks or from the
 * configuration are checked before they are cast to whole numbers, because casting a double out of
 * range is undefined.
 */
#include "Tavrin_Kelvane/NetGuard/NetGuardTexts.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

#include <cmath>

namespace NetGuardTexts {

std::string healthWord(NetGuardHealth health) {
    switch (health) {
    case NetGuardHealth::unknown: return "ещё не проверено";
    case NetGuardHealth::ok: return "интернет есть";
    case NetGuardHealth::suspect: return "перепроверяю";
    case NetGuardHealth::down: return "нет интернета";
    case NetGuardHealth::portal: return "нужен вход";
    case NetGuardHealth::absent: return "не подключено";
    }
    return "ещё не проверено";
}

// The order of the tests is the order of importance, and the first match wins: a paused guard with
// every link down reads as paused. The tests below the active link's lookup may rely on
// status.active being set.
Summary summary(const NetGuardStatus& status, Date now) {
    if (status.paused) return {"Сторож на паузе: подключение выбирает система.", "pause.circle", false};
    if (status.refused) return {"Система не переключила подключение: сторож только наблюдает.", "exclamationmark.triangle", false};
    if (status.cannotSwitch) {
        return {"Переключить не получилось: помощник Kelvane не отвечает.", "exclamationmark.triangle", false};
    }
    if (status.everythingDown) return {"Интернета нет ни на одном подключении.", "wifi.slash", false};
    if (!status.active) return {"Проверяю подключения…", "network", true};
    const NetGuardLinkStatus* active = nullptr;
    for (const NetGuardLinkStatus& link : status.links) {
        if (link.service.id == *status.active) {
            active = &link;
            break;
        }
    }
    // An active id that matches none of the links leaves the name empty, and the sentence then
    // shows empty quotes.
    const std::string name = active ? active->service.name : std::string();
    if (status.pinned) return {"Только «" + name + "», выбрано вручную.", "pin", false};
    if (status.onBackup) {
        long long minutes = 0;
        if (status.since) {
            // Whole minutes, rounded down: 125 seconds give 2. Less than a minute, a start later
            // than now or a value that is not finite stays 0, and the cap keeps the cast within
            // range.
            const double whole = std::floor(Clock::secondsBetween(*status.since, now) / 60.0);
            if (std::isfinite(whole) && whole >= 1) minutes = static_cast<long long>(std::min(whole, 1e15));
        }
        std::string text = "На запасном: «" + name + "», " + std::to_string(minutes) + " мин";
        if (active && active->metered && active->usage) text += " · " + formatDecimalBytes(active->usage->episodeBytes);
        return {text, "arrow.triangle.branch", false};
    }
    return {"Интернет через «" + name + "».", "checkmark.circle", true};
}

std::string switchNotice(const NetGuardEvent& event, const std::string& fromName, const std::string& toName,
                         std::optional<std::uint64_t> bytes) {
    // Traffic is mentioned from 1,000,000 bytes on, so 999,999 adds nothing. Only the failover and
    // the return append it; the other notices leave it out.
    const std::string suffix = bytes && *bytes >= 1'000'000 ? " · " + formatDecimalBytes(*bytes) : std::string();
    switch (event.kind) {
    case NetGuardEvent::Kind::failover: {
        // The general reason stands unless the event names a missing connection or a sign-in page.
        std::string reason = "нет интернета";
        if (event.why == NetGuardResult::absent) reason = "нет подключения";
        if (event.why == NetGuardResult::portal) reason = "нужен вход на странице сети";
        return "«" + fromName + "»: " + reason + ". Перешёл на «" + toName + "»." + suffix;
    }
    case NetGuardEvent::Kind::back: return "«" + toName + "» снова работает, вернулся на него." + suffix;
    case NetGuardEvent::Kind::manual: return "Выбрано вручную: «" + toName + "».";
    case NetGuardEvent::Kind::allDown: return "Интернета нет ни на одном подключении.";
    case NetGuardEvent::Kind::restored: return "Интернет снова есть: «" + toName + "».";
    }
    return {};
}

std::string checksTitle(const NetGuardConfig& config) {
    long long seconds = 5;
    // The bound lies just below the largest long long, about 9.22e18, so the cast cannot overflow.
    // The fraction is cut off: 7.9 reads as 7.
    if (std::isfinite(config.interval) && std::fabs(config.interval) < 9e18) {
        seconds = static_cast<long long>(config.interval);
    }
    return "Проверки: каждые " + std::to_string(seconds) + " с, уход после " + std::to_string(config.failuresToLeave) +
           " неудач";
}

std::string checksNote(const std::string& portalHost) {
    const std::string start = "Проверка — соединение с 1.1.1.1, 8.8.8.8, 9.9.9.9 или 208.67.222.222 через это подключение";
    if (portalHost.empty()) return start + ".";
    return start + " и страница " + portalHost + ", чтобы заметить вход в гостевой сети.";
}

}  // namespace NetGuardTexts
