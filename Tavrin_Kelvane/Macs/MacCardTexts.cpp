/*
 * Turns a Mac's status and link state into the words, figures and tints that the cards and pages
 * show. The functions are stateless: each reads its arguments and returns new values, so they can
 * be called in any order. Numbers come from another Mac and may be anything, so they pass through
 * whole(), finite() or meter() before they are printed or drawn. A figure that fails those checks
 * becomes a dash.
 */
#include "Tavrin_Kelvane/Macs/MacCardTexts.hpp"

#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

#include <cmath>

namespace MacCardTexts {

namespace {

constexpr const char* dash = "—";

// The whole part of a figure; none when it is not finite or beyond a whole number.
std::optional<long long> whole(double value) {
    // The bound lies just under the largest long long (about 9.22e18), so the cast below stays
    // defined. Fractions are cut, not rounded: 99.9 gives 99 and -0.5 gives 0.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return std::nullopt;
    return static_cast<long long>(std::trunc(value));
}

std::optional<Tint> meterTint(double value) {
    // Both limits are exclusive: exactly 0.9 is still orange and exactly 0.75 has no tint.
    if (value > 0.9) return Tint::red;
    if (value > 0.75) return Tint::orange;
    return std::nullopt;
}

Meter meter(std::string title, double value, std::string text) {
    // The last guard for a ratio: two finite numbers can still divide into an infinite one. A
    // finite value is stored unclamped, and the bar limits it when it draws.
    if (!std::isfinite(value)) return Meter{std::move(title), 0, dash, std::nullopt};
    return Meter{std::move(title), value, std::move(text), meterTint(value)};
}

bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

Level level(const std::optional<RemoteStatus>& status) {
    const std::string raw = status ? status->level : "";
    if (raw == "ok") return {"Норма", Tint::green};
    if (raw == "busy") return {"Занят", Tint::yellow};
    if (raw == "overloaded") return {"Перегружен", Tint::orange};
    if (raw == "critical") return {"Критично", Tint::red};
    // A missing status and a level word not listed above both end here.
    return {"Нет данных", std::nullopt};
}

std::string linkLine(const Remote::MacPeer::State& state, bool viaRelay, const std::string& relayHost) {
    using Kind = Remote::MacPeer::State::Kind;
    switch (state.kind) {
    case Kind::searching: return "ищу…";
    case Kind::connecting: return "соединяюсь…";
    case Kind::connected: return viaRelay ? "через " + relayHost : "в этой сети";
    case Kind::rejected: return "код не принят — нужна новая ссылка";
    case Kind::failed: return "нет связи";
    }
    return "нет связи";
}

std::optional<RemoteStatus> shownStatus(const Remote::MacPeer& peer) {
    // A peer may still hold a status from an earlier connection; checking the link first keeps old
    // figures off the screen.
    if (peer.state().kind != Remote::MacPeer::State::Kind::connected) return std::nullopt;
    return peer.status();
}

std::vector<Meter> meters(const RemoteStatus& s) {
    std::vector<Meter> list;
    // The CPU load is a share of 1, so 0.876 reads "87%". The tint is chosen from the uncut share:
    // 0.905 reads "90%" but is already red. The check is made on the product, so a finite but huge
    // load also gives the dash and an empty bar.
    const std::optional<long long> percent = whole(100 * s.cpu);
    list.push_back(percent ? meter("Процессор", s.cpu, std::to_string(*percent) + "%")
                           : Meter{"Процессор", 0, dash, std::nullopt});
    // A total of zero or less gives an empty bar instead of a division by zero.
    if (finite({s.memoryUsed, s.memoryTotal}))
        list.push_back(meter("Память", s.memoryTotal > 0 ? s.memoryUsed / s.memoryTotal : 0,
                             formatGigabytesUsedOfTotal(false, s.memoryUsed, s.memoryTotal)));
    else
        list.push_back(Meter{"Память", 0, dash, std::nullopt});
    if (finite({s.diskFree, s.diskTotal})) {
        // If more is reported free than the disk holds, the used figure stops at 0. With 500 in
        // total and 600 free, the bar's value is -0.2, which is drawn as empty.
        const double used = std::max(s.diskTotal - s.diskFree, 0.0);
        list.push_back(meter("Диск", s.diskTotal > 0 ? 1 - s.diskFree / s.diskTotal : 0,
                             formatGigabytesUsedOfTotal(true, used, s.diskTotal)));
    } else {
        list.push_back(Meter{"Диск", 0, dash, std::nullopt});
    }
    return list;
}

Footer footer(const RemoteStatus& s) {
    Footer f;
    // Full health is not mentioned, so the footer speaks up only below 100.
    if (s.health && *s.health < 100) f.health = "Здоровье " + std::to_string(*s.health);
    if (s.cpuCelsius) {
        const std::optional<long long> degrees = whole(*s.cpuCelsius);
        f.temperature = (degrees ? std::to_string(*degrees) : std::string(dash)) + " °C";
    }
    // Takes the first app as received; nothing is sorted here, so the sender's order decides which
    // name appears.
    if (!s.apps.empty()) f.app = s.apps.front().name;
    return f;
}

std::string appFigures(const RemoteApp& app, AppSort sort) {
    // Unlike the Mac's overall load, an app's figure is already in percent and is not multiplied:
    // 150.7 reads "150%".
    const std::optional<long long> percent = whole(app.cpu);
    return (percent ? std::to_string(*percent) : std::string(dash)) + "% · " + remoteAppFigure(app, sort);
}

std::string taskFigures(const RemoteTask& task) {
    const std::optional<long long> percent = whole(task.cpu);
    return (percent ? std::to_string(*percent) : std::string(dash)) + "% · " + std::to_string(task.memoryMB) + " MB";
}

std::optional<std::string> noticeText(const std::optional<RemoteResult>& notice, AppLanguage language) {
    if (!notice) return std::nullopt;
    // A Russian reader gets the general message when the answer has no Russian text.
    if (language == AppLanguage::ru && notice->messageRu) return notice->messageRu;
    return notice->message;
}

}  // namespace MacCardTexts
