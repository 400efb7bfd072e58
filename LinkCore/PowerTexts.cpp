// The words of the power notices in English, Russian and Hebrew.

#include "LinkCore/BidiMarks.hpp"
#include "LinkCore/PowerPush.hpp"

#include "VantorCore/Text/NoticeTimes.hpp"

#include <algorithm>
#include <cmath>

namespace {

using namespace BidiMarks;

using Kind = PowerEvent::Kind;


// Marks Hebrew text as right-to-left. Titles pass through it whole; a body is marked once more in
// compose after its pieces are joined, so a fragment such as ", נטען" may go through it twice.
std::string rtl(std::string text) { return Language::rtlMarked(std::move(text)); }

// The recipient's language, time zone and moment of sending, shared by the functions below so that
// figures and times are written alike in titles and bodies.
struct Words {
    AppLanguage language;
    std::string zone;
    Date now;

    bool he() const { return language == AppLanguage::he; }
    // All three texts are built before the call, whatever the language. An optional value must
    // therefore be checked before pick is called, not inside one of its arguments.
    std::string pick(std::string en, std::string ru, std::string he) const {
        return language == AppLanguage::en ? en : language == AppLanguage::ru ? ru : he;
    }
    // A level with its percent sign: a space before it except in Hebrew.
    std::string percent(int value) const { return std::to_string(value) + (he() ? "%" : " %"); }
    std::string bareTime(Date d) const { return NoticeTimes::clockTime(d, now, zone); }
    std::string time(Date d) const { return he() ? lri + bareTime(d) + pdi : bareTime(d); }
    // The whole range sits in one left-to-right isolate, which is why it uses bareTime and not
    // time. The dash has no direction of its own, so in Hebrew text two separate isolates would
    // show the later time on the left and the range would look reversed.
    std::string range(Date a, Date b) const {
        const std::string r = bareTime(a) + "\u2013" + bareTime(b);
        return he() ? lri + r + pdi : r;
    }
};

// Expects `m` as compose prepared it, already isolated for Hebrew. Hebrew titles leave here fully
// marked, and the percent signs follow the same spacing as Words::percent.
std::string title(const PowerEvent& e, const Words& w, const std::string& m) {
    const std::string p = std::to_string(e.percent);
    switch (e.kind) {
    case Kind::lost: return w.pick(m + ": power is out", m + ": пропало питание", rtl(m + ": החשמל נפסק"));
    case Kind::low: return w.pick(m + ": UPS at " + p + " %", m + ": ИБП " + p + " %", rtl(m + ": ה-UPS על " + p + "%"));
    case Kind::shutdown: return w.pick(m + " is shutting down", m + " выключается", rtl(m + " נכבה"));
    case Kind::back: return w.pick(m + ": power is back", m + ": питание вернулось", rtl(m + ": החשמל חזר"));
    case Kind::wasOut: return w.pick(m + ": power was out", m + ": питание пропадало", rtl(m + ": הייתה הפסקת חשמל"));
    case Kind::batteryLow:
        return w.pick(m + ": battery at " + p + " %", m + ": батарея " + p + " %", rtl(m + ": הסוללה על " + p + "%"));
    }
    return {};
}

// Dereferences `offSince` unchecked, so it may be called only for an event that has one; both
// callers test it first.
std::string gap(const PowerEvent& e, const Words& w, Date end) {
    const std::string off = w.time(*e.offSince), back = w.time(end);
    return w.pick("Nothing was read from " + off + "; the Mac was back at " + back + ".",
                  "С " + off + " Mac не отвечал (выключен или спал), снова работает с " + back + ".",
                  rtl("מ-" + off + " ה-Mac לא ענה (כבוי או ישן), עובד שוב מ-" + back + "."));
}

// `late` changes the wording only for `lost` and for `back` without `offSince`; for three other
// kinds compose puts the time in the title. Without `until`, `end` equals `since`, so a length
// computed from them is zero.
std::string body(const PowerEvent& e, const Words& w, bool late) {
    const std::string p = w.percent(e.percent);
    const Date end = e.until.value_or(e.since);
    switch (e.kind) {
    case Kind::lost: {
        std::string minutes;
        // The fragment brings its own leading comma, so it can follow the percentage or vanish
        // without leaving punctuation behind: 80 and 25 give "80 %, about 25 min.", 80 alone gives
        // "80 %.".
        if (e.minutesLeft) {
            const std::string n = std::to_string(*e.minutesLeft);
            minutes = ", " + w.pick("about " + n + " min", "примерно " + n + " мин", rtl("בערך " + n + " דק׳"));
        }
        // The right-to-left mark separates the Latin "UPS" from the figure. Without it the digits
        // would join the Latin word's left-to-right run, and the two would stand in the wrong
        // order in the Hebrew sentence.
        if (!late)
            return w.pick("Running on the UPS: " + p + minutes + ".", "Работает от ИБП: " + p + minutes + ".",
                          std::string("פועל על ה-UPS: ") + rlm + p + minutes + ".");
        const std::string since = w.time(e.since);
        return w.pick("On the UPS since " + since + ": " + p + minutes + ".",
                      "С " + since + " работает от ИБП: " + p + minutes + ".",
                      "על ה-UPS מאז " + since + ": " + rlm + p + minutes + ".");
    }
    case Kind::low: {
        // Holds at most two sentences, which the return below relies on. 12 minutes left and a
        // shutdown level of 10 give "About 12 min. upsmon shuts the Mac down at 10 %."; with
        // neither value the general warning is used.
        std::vector<std::string> sentences;
        if (e.minutesLeft) {
            const std::string n = std::to_string(*e.minutesLeft);
            sentences.push_back(w.pick("About " + n + " min.", "Примерно " + n + " мин.", rtl("בערך " + n + " דק׳.")));
        }
        if (e.shutdownPercent) {
            const std::string s = std::to_string(*e.shutdownPercent);
            sentences.push_back(w.pick("upsmon shuts the Mac down at " + s + " %.", "upsmon выключит Mac при " + s + " %.",
                                       rtl("upsmon יכבה את ה-Mac ב-" + s + "%.")));
        }
        if (sentences.empty()) return w.pick("It is running out.", "Заряд на исходе.", rtl("הסוללה עומדת להיגמר."));
        return sentences.size() == 1 ? sentences[0] : sentences[0] + " " + sentences[1];
    }
    case Kind::shutdown:
        return w.pick("UPS at " + p + ": upsmon is shutting it down while there is charge.",
                      "ИБП " + p + ": upsmon выключает Mac, пока заряд есть.",
                      "ה-UPS על " + p + ": " + rlm + "upsmon מכבה את ה-Mac כל עוד יש טעינה.");
    case Kind::back: {
        const std::string c = e.charging ? w.pick(", charging", ", заряжается", rtl(", נטען")) : "";
        // A gap in the readings comes before lateness: this form already gives clock times for the
        // outage and the gap, so `late` is not looked at.
        if (e.offSince) {
            const std::string at = w.time(e.since);
            return w.pick("The power went out at " + at + "; UPS at " + p + c + ".",
                          "Питание пропало в " + at + ", ИБП " + p + c + ".",
                          "החשמל נפסק ב-" + at + ", ה-UPS על " + p + c + ".") +
                   " " + gap(e, w, end);
        }
        // A bare duration would not tell the reader of a late notice when the outage was, so the
        // range takes its place.
        if (late) {
            const std::string r = w.range(e.since, end);
            return w.pick("Off the mains " + r + "; UPS at " + p + c + ".", "Без сети " + r + ", ИБП " + p + c + ".",
                          "ללא חשמל " + r + ", ה-UPS על " + p + c + ".");
        }
        const double seconds = Clock::secondsBetween(e.since, end);
        // Rounds to the nearest minute but never below 1: 20 s gives 1, 89 s gives 1, 90 s gives
        // 2. An end equal to the start also reads as 1 min.
        const std::string d = std::to_string(std::max<long long>(1, std::llround(seconds / 60)));
        return w.pick("Off the mains for " + d + " min; UPS at " + p + c + ".", "Без сети " + d + " мин, ИБП " + p + c + ".",
                      "ללא חשמל " + d + " דק׳, ה-UPS על " + p + c + ".");
    }
    case Kind::wasOut: {
        const std::string l = w.percent(e.lowest);
        // Starts with a space because both forms below append it to a finished sentence.
        const std::string tail = w.pick(" This could not be sent in time: the router seems not to be on the UPS.",
                                        " Уведомление не ушло вовремя: роутер, похоже, не на ИБП.",
                                        " ההתראה לא נשלחה בזמן: כנראה שהנתב לא מחובר ל-UPS.");
        if (!e.offSince) {
            const std::string r = w.range(e.since, end);
            return w.pick(r + " on the UPS (lowest " + l + ").", r + " работал от ИБП (минимум " + l + ").",
                          r + " פעל על ה-UPS (מינימום " + l + ").") +
                   tail;
        }
        const std::string at = w.time(e.since);
        return w.pick("The power went out at " + at + " (UPS lowest " + l + ").",
                      "Питание пропало в " + at + " (минимум ИБП " + l + ").",
                      "החשמל נפסק ב-" + at + " (מינימום ב-UPS " + l + ").") +
               tail + " " + gap(e, w, end);
    }
    case Kind::batteryLow: {
        std::string left;
        if (e.minutesLeft) {
            const std::string n = std::to_string(*e.minutesLeft);
            // Ends with a space so that "Plug it in." can follow; without an estimate that
            // sentence stands alone.
            left = w.pick("About " + n + " min left. ", "Осталось примерно " + n + " мин. ", rtl("נותרו בערך " + n + " דק׳. "));
        }
        return left + w.pick("Plug it in.", "Подключите зарядку.", rtl("חברו למטען."));
    }
    }
    return {};
}

}  // namespace

PushMessage PowerPush::compose(const PowerEvent& event, AppLanguage language, const std::string& mac,
                               const std::string& zone, Date now) {
    const Words w{language, zone, now};
    // A machine name may be in Latin or Hebrew letters. The first-strong isolate lets it take its
    // own direction without disturbing the Hebrew around it.
    const std::string m = w.he() ? fsi + mac + pdi : mac;
    const Date when = event.at.value_or(event.since);
    // Strictly more than the limit: 180 s after the event is still prompt, 181 s is late. An event
    // without `at` is measured from `since`.
    const bool late = Clock::secondsBetween(when, now) > lateAfter;
    PushMessage message;
    message.kind = "power";
    message.title = title(event, w, m);
    // The bodies of these three kinds carry no clock time, so a late title gets it instead. The
    // other kinds state their times in the body when late.
    if (late && (event.kind == Kind::low || event.kind == Kind::shutdown || event.kind == Kind::batteryLow))
        message.title += " · " + w.time(when);
    message.body = body(event, w, late);
    if (w.he()) message.body = rtl(std::move(message.body));
    return message;
}
