/*
 * Decides whether a condition of the machine earns a push now and, if so, returns a closure that
 * words it for one language. Each decider takes the lock, tests its condition and asks the shared
 * per-key limiter last, because a granted request is recorded at once and would otherwise use up
 * the interval for nothing. The closures capture copies of the name and details and call static
 * message functions, so they can run later, without the lock and after the rules object is gone.
 */
#include "LinkCore/PushRules.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "VantorCore/Quillo/QuilloDisplay.hpp"

#include <cstdio>

PushRules::PushRules(Seams seams) : seams_(std::move(seams)) {
    // Calling an empty std::function throws, so each missing seam gets its default on its own; a
    // test can replace just the clock.
    if (!seams_.now) seams_.now = [] { return Clock::now(); };
    if (!seams_.macName) seams_.macName = [] { return RemoteIdentity::deviceName(); };
}

// Only a granted request moves the recorded time, so repeated refusals do not extend the silence.
// With `every` = 20 and a send at second 100, second 119 is refused and second 120 passes.
bool PushRules::allow(const std::string& key, Date now, double every) {
    auto last = lastSent_.find(key);
    if (last != lastSent_.end() && Clock::secondsBetween(last->second, now) < every) return false;
    lastSent_[key] = now;
    return true;
}

std::optional<PushNotifier::Builder> PushRules::overloaded(const std::string& level,
                                                           const std::optional<std::string>& en,
                                                           const std::optional<std::string>& ru,
                                                           const std::optional<std::string>& he) {
    std::lock_guard held(lock_);
    const Date now = seams_.now();
    const bool high = level == "overloaded" || level == "critical";
    // Any lower level forgets the start, so the 300 s must be unbroken: overloaded at 0, busy at
    // 200 and overloaded again at 210 is told from 510, not 300. Critical time counts towards the
    // stretch as well.
    if (!high) overloadedSince_.reset();
    else if (!overloadedSince_) overloadedSince_ = now;
    if (!high) return std::nullopt;
    if (level == "overloaded" && Clock::secondsBetween(*overloadedSince_, now) < 300) return std::nullopt;
    // Both levels share this key: a push for overloaded at 300 also holds back a critical one
    // until 2100.
    if (!allow("load", now, 1800)) return std::nullopt;
    return [name = seams_.macName(), en, ru, he](AppLanguage language) {
        return overloadMessage(language, name, en, ru, he);
    };
}

std::optional<PushNotifier::Builder> PushRules::lowDisk(double freeGB, double below) {
    std::lock_guard held(lock_);
    // Written as a negation so that a NaN reading counts as not low and sends nothing.
    if (!(freeGB < below)) return std::nullopt;
    if (!allow("disk", seams_.now(), 21600)) return std::nullopt;
    char free[64];
    std::snprintf(free, sizeof free, "%.1f", freeGB);
    return [name = seams_.macName(), free = std::string(free)](AppLanguage language) {
        return lowDiskMessage(language, name, free);
    };
}

std::optional<PushNotifier::Builder> PushRules::blockedTerminal(const QuilloTerminal& terminal) {
    std::lock_guard held(lock_);
    const bool auth = terminal.kind == "auth";
    // Terminals of one agent share the sign-in key, so two of them waiting for the same sign-in
    // give one push. The different prefixes keep a sign-in from using up the interval of another
    // wait.
    const std::string key = auth ? "quillo-auth:" + terminal.agent : "quillo:" + terminal.address;
    if (!allow(key, seams_.now(), auth ? 3600 : 20)) return std::nullopt;
    return [name = seams_.macName(), terminal](AppLanguage language) {
        return blockedMessage(language, terminal, name);
    };
}

PushMessage PushRules::overloadMessage(AppLanguage language, const std::string& name,
                                       const std::optional<std::string>& en, const std::optional<std::string>& ru,
                                       const std::optional<std::string>& he) {
    PushMessage m;
    m.kind = "load";
    switch (language) {
    case AppLanguage::en:
        m.title = name + " is overloaded";
        m.body = en.value_or("Open Tavrin Kelvane to see what loads it.");
        break;
    case AppLanguage::ru:
        m.title = name + " перегружен";
        // The detail falls back from the reader's language to English, and to the fixed sentence
        // only when both are absent.
        m.body = ru ? *ru : en.value_or("Откройте Tavrin Kelvane, чтобы посмотреть, что его нагружает.");
        break;
    case AppLanguage::he:
        m.title = Language::rtlMarked(name + " עמוס מדי");
        m.body = Language::rtlMarked(he ? *he : en.value_or("פתחו את Tavrin Kelvane כדי לראות מה מעמיס עליו."));
        break;
    }
    return m;
}

PushMessage PushRules::lowDiskMessage(AppLanguage language, const std::string& name, const std::string& free) {
    PushMessage m;
    m.kind = "disk";
    switch (language) {
    case AppLanguage::en:
        m.title = name + " is low on disk space";
        m.body = free + " GB free. Tools → Clean up can free some.";
        break;
    case AppLanguage::ru:
        m.title = "На " + name + " мало места";
        m.body = "Свободно " + free + " ГБ. Во вкладке «Обслуживание» можно очистить лишнее.";
        break;
    case AppLanguage::he:
        m.title = Language::rtlMarked("ב-" + name + " נשאר מעט מקום");
        m.body = Language::rtlMarked("פנויים " + free + " ג״ב. בלשונית \"תחזוקה\" אפשר לנקות את המיותר.");
        break;
    }
    return m;
}

PushMessage PushRules::blockedMessage(AppLanguage language, const QuilloTerminal& terminal, const std::string& name) {
    const std::optional<Quillo::StateTexts> words = Quillo::stateTexts(terminal);
    std::string state, place;
    switch (language) {
    case AppLanguage::en:
        state = words ? words->en : "waiting for you";
        place = "quillo " + terminal.address + " on " + name;
        break;
    case AppLanguage::ru:
        state = words ? words->ru : "ждёт вас";
        place = "quillo " + terminal.address + " на " + name;
        break;
    case AppLanguage::he:
        // State and place are marked separately because they end up in different strings: the
        // title puts the agent before the state, and the body may put the terminal's own message
        // before the place.
        state = Language::rtlMarked(words ? words->he : "ממתין לך");
        place = Language::rtlMarked("quillo " + terminal.address + " ב-" + name);
        break;
    }
    PushMessage m;
    m.kind = "quillo";
    m.title = terminal.agent + " " + state;
    m.body = terminal.msg ? *terminal.msg + "\n" + place : place;
    m.quillo = terminal.address;
    return m;
}
