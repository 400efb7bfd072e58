/*
 * Builds the words for a drop in two independent ways. explanation joins the duration, the cause
 * and a possible session-limit remark into one Russian line, with the duration's units taken from
 * ICU's default locale. push writes its own units for each language, so its wording follows the
 * language passed in and not the machine's locale.
 */
#include "Tavrin_Kelvane/VPN/VPNTexts.hpp"

#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <vector>

namespace VPNTexts {

std::string duration(double seconds) {
    // Negative values, NaN and infinities count as zero, which also keeps the last two out of an
    // undefined cast. 3900 seconds give 1 hour and 5 minutes, 7200 give hours alone, and 59 give
    // zero minutes.
    const std::int64_t whole = seconds > 0 && std::isfinite(seconds) ? static_cast<std::int64_t>(seconds) : 0;
    const std::int64_t hours = whole / 3600;
    const std::int64_t minutes = whole % 3600 / 60;
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_SHORT, status);
    std::vector<icu::Measure> parts;
    const auto add = [&](std::int64_t value, icu::MeasureUnit* unit) {
        // The Measure adopts the unit and frees it. When an earlier step has failed no Measure is
        // made, so the unit must be deleted here.
        if (U_SUCCESS(status)) parts.emplace_back(icu::Formattable(value), unit, status);
        else delete unit;
    };
    if (hours > 0) add(hours, icu::MeasureUnit::createHour(status));
    // Without whole hours the minutes stand even at zero: a duration is never empty.
    if (minutes > 0 || hours == 0) add(minutes, icu::MeasureUnit::createMinute(status));
    // The fallback does without ICU and uses fixed English units: 3900 seconds become "1 h 5 min".
    if (U_FAILURE(status)) {
        return (hours > 0 ? std::to_string(hours) + " h " : std::string()) + std::to_string(minutes) + " min";
    }
    icu::UnicodeString text;
    icu::FieldPosition ignore;
    format.formatMeasures(parts.data(), static_cast<int32_t>(parts.size()), text, ignore, status);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string cause(VPNDrop::Cause cause) {
    switch (cause) {
    case VPNDrop::Cause::sleep: return "Mac спал";
    case VPNDrop::Cause::network: return "сменилась сеть";
    case VPNDrop::Cause::quiet: return "трафика почти не было";
    case VPNDrop::Cause::unknown: return "причина не видна: вручную или сервер";
    }
    return {};
}

std::string explanation(const VPNDrop& drop) {
    // In a right-to-left language the Russian line reads left to right and the duration, in
    // that language's words, in its own order inside it.
    const bool rightToLeft = icu::Locale::getDefault().isRightToLeft();
    const std::string lasted = rightToLeft ? QueueTexts::isolated(duration(drop.lasted)) : duration(drop.lasted);
    std::string text = "был подключён " + lasted + " · " + cause(drop.cause);
    if (drop.sameLength >= 2) text += " · столько же, сколько раньше: похоже на предел сессии";
    // The pair of characters is a left-to-right isolate and its end; it keeps the order of this
    // line apart from the right-to-left text around it.
    return rightToLeft ? "\u2066" + text + "\u2069" : text;
}

std::string noticeTitle(const std::string& tunnel) { return "VPN отключился: " + tunnel; }

Push push(AppLanguage language, const std::string& macName, const std::string& tunnel, double lasted) {
    // Whole minutes, with the same guard as in duration. 3900 seconds give m = 65, so h is "1" and
    // r is "5"; 45 seconds give 0 and the "under a minute" wording. Unlike duration, full hours
    // keep their zero minutes: 7200 seconds read "2 h 0 min".
    const std::int64_t m = lasted > 0 && std::isfinite(lasted) ? static_cast<std::int64_t>(lasted) / 60 : 0;
    const std::string h = std::to_string(m / 60);
    const std::string r = std::to_string(m % 60);
    switch (language) {
    case AppLanguage::ru: {
        const std::string d = m < 1 ? "меньше минуты" : m < 60 ? std::to_string(m) + " мин" : h + " ч " + r + " мин";
        return {"VPN отключился на " + macName, tunnel + ", был подключён " + d + "."};
    }
    case AppLanguage::he: {
        const std::string d =
            m < 1 ? "פחות מדקה" : m < 60 ? std::to_string(m) + " דק׳" : h + " שע׳ " + r + " דק׳";
        return {Language::rtlMarked("ה-VPN התנתק ב-" + macName), Language::rtlMarked(tunnel + ", היה מחובר " + d + ".")};
    }
    // English leaves the switch for the text below it, which also serves a value that matches no
    // case.
    case AppLanguage::en: break;
    }
    const std::string d = m < 1 ? "under a minute" : m < 60 ? std::to_string(m) + " min" : h + " h " + r + " min";
    return {"VPN disconnected on " + macName, tunnel + ", was up " + d + "."};
}

}  // namespace VPNTexts
