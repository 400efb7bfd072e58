/*
 * Builds the wording of both queue notices from plain values and keeps no state. Local texts are
 * Russian only, while the push functions choose by language and hand their finished strings to
 * `push`, which adds the shared kind and the Hebrew marking. In the Russian texts counts stand
 * after a colon or beside an abbreviated unit, so the sentences need no plural forms.
 */
#include "Tavrin_Kelvane/Notices/QueueNoticeTexts.hpp"

namespace QueueNoticeTexts {

namespace {

using std::to_string;

PushMessage push(AppLanguage language, std::string title, std::string body) {
    // Marking happens here, after names and digits have been joined in, so it sees the whole mixed
    // text. Other languages pass through unchanged.
    if (language == AppLanguage::he) {
        title = Language::rtlMarked(std::move(title));
        body = Language::rtlMarked(std::move(body));
    }
    return {std::string(pushKind), std::move(title), std::move(body), {}, {}};
}

}  // namespace

// For job "build", 12 minutes and 3 jobs behind, the body begins "build: молчит 12 мин, в очереди
// за ней: 3."
Local silentJob(const std::string& jobName, std::int64_t minutes, std::int64_t behind) {
    return {"Задача ИИ молчит", jobName + ": молчит " + to_string(minutes) + " мин, в очереди за ней: " +
                                    to_string(behind) + ". Остановить её можно в очереди ИИ."};
}

Local simulatorStall(std::int64_t stalled) {
    return {"Служба симуляторов не отвечает", "Задачи с симулятором ждут: " + to_string(stalled) +
                                                  ". Остальные задачи идут. Перезапустить службу можно в очереди ИИ."};
}

// The push carries the same minutes and count as the local notice but leaves out its sentence on
// stopping the job, and it adds the machine's name to the title.
PushMessage silentJobPush(AppLanguage language, const std::string& macName, const std::string& jobName,
                          std::int64_t minutes, std::int64_t behind) {
    const std::string m = to_string(minutes), b = to_string(behind);
    switch (language) {
    case AppLanguage::ru:
        return push(language, "Задача ИИ молчит на " + macName,
                    jobName + ": молчит " + m + " мин, в очереди за ней: " + b + ".");
    case AppLanguage::he:
        return push(language, "משימת AI שותקת ב-" + macName,
                    jobName + ": שותקת " + m + " דק׳, ממתינות אחריה: " + b + ".");
    // English leaves the switch for the return below it, so a value outside the listed languages
    // also gets the English text. With no default label, a compiler can still warn about a
    // language that was added but not handled.
    case AppLanguage::en:
        break;
    }
    return push(language, "AI job is silent on " + macName,
                jobName + ": silent " + m + " min, " + b + " waiting behind it.");
}

// The stall push says that the AI queue is on the Mac, since it is read on another device.
PushMessage simulatorStallPush(AppLanguage language, const std::string& macName, std::int64_t stalled) {
    const std::string n = to_string(stalled);
    switch (language) {
    case AppLanguage::ru:
        return push(
            language, "Симуляторы не отвечают на " + macName,
            "Задачи с симулятором ждут: " + n + "; остальные идут. Перезапустить службу можно в очереди ИИ на Mac.");
    case AppLanguage::he:
        return push(language, "הסימולטורים לא מגיבים ב-" + macName,
                    "משימות סימולטור ממתינות: " + n + "; השאר ממשיכות. אפשר להפעיל מחדש את השירות בתור ה-AI ב-Mac.");
    case AppLanguage::en:
        break;
    }
    return push(language, "Simulators not responding on " + macName,
                "Simulator jobs waiting: " + n + ". Other jobs go on. Restart the service in the AI queue on the Mac.");
}

}  // namespace QueueNoticeTexts
