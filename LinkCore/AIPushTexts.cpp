// The words of the AI-assistant notices in English, Russian and Hebrew.

#include "LinkCore/AIPush.hpp"

#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/NoticeTimes.hpp"
#include "VantorCore/Text/Trimmed.hpp"

namespace {

PushMessage make(const char* kind, std::string title, std::string body) {
    PushMessage m;
    m.kind = kind;
    m.title = std::move(title);
    m.body = std::move(body);
    return m;
}

}  // namespace

PushMessage AIPush::sessionMessage(AppLanguage l, const LiveProgressItem& item, const std::string& mac, bool done) {
    const std::string on = Language::text(l, "on " + mac, "на " + mac, "ב-" + mac);
    std::string body = Text::clipped(item.title, 80, "") + " · " + on;
    if (!done && item.text) {
        const std::string text(Text::trimmedWhiteSpace(*item.text));
        if (!text.empty()) body += "\n" + Text::clipped(text, 160, "");
    }
    return make(done ? "sessiondone" : "session",
                done ? Language::text(l, "Claude Code finished", "Claude Code закончил", "Claude Code סיים")
                     : Language::text(l, "Claude Code waits for you", "Claude Code ждёт вас", "Claude Code ממתין לך"),
                body);
}

PushMessage AIPush::quotaMessage(AppLanguage l, const AIQuota::Window& window, const std::string& name,
                                 const std::string& zone) {
    const bool week = window.kind == AIQuota::Window::Kind::week;
    const std::string w = week ? Language::text(l, "of the week", "недели", "מהשבוע")
                               : Language::text(l, "of the 5 hours", "5 часов", "מ-5 השעות");
    const std::string r = std::to_string(window.remaining);
    std::string body;
    if (window.resets) {
        const std::string date = NoticeTimes::weekdayTime(*window.resets, std::string(Language::rawValue(l)), zone);
        body = Language::text(l, "Resets " + date + ".", "Сброс: " + date + ".", "מתאפס: " + date + ".");
    } else {
        body = Language::text(l, "The Mac could not read when it resets.", "Когда сброс, Mac прочитать не смог.",
                              "ה-Mac לא הצליח לקרוא מתי זה מתאפס.");
    }
    return make("quota",
                Language::text(l, name + ": " + r + "% " + w + " left", name + ": осталось " + r + "% " + w,
                               name + ": נותרו " + r + "% " + w),
                body);
}

PushMessage AIPush::quotaBackMessage(AppLanguage l, const std::string& name, int remaining) {
    const std::string r = std::to_string(remaining);
    return make("quotaback",
                Language::text(l, name + ": the subscription is back", name + ": подписка восстановилась",
                               name + ": המינוי חזר"),
                Language::text(l, r + "% left.", "Осталось " + r + "%.", "נותרו " + r + "%."));
}

PushMessage AIPush::queueDoneMessage(AppLanguage l, const std::string& mac, std::int64_t done, std::int64_t failed) {
    const std::string d = std::to_string(done), f = std::to_string(failed);
    return make("queuedone",
                Language::text(l, "The AI queue on " + mac + " is empty", "Очередь ИИ на " + mac + " пуста",
                               "תור ה-AI ב-" + mac + " ריק"),
                failed > 0 ? Language::text(l, "Done: " + d + ", failed: " + f + ".",
                                            "Выполнено: " + d + ", с ошибкой: " + f + ".",
                                            "הושלמו: " + d + ", נכשלו: " + f + ".")
                           : Language::text(l, "Done: " + d + ".", "Выполнено: " + d + ".", "הושלמו: " + d + "."));
}

PushMessage AIPush::jobFailedMessage(AppLanguage l, const QueueRecord& record, const std::string& mac,
                                     const std::string& job) {
    using Result = QueueRecord::Result;
    std::string why;
    switch (record.result) {
    case Result::simulatorDown:
        why = Language::text(l, "stopped: the simulator service did not answer",
                             "остановлена: служба симуляторов не отвечала", "נעצרה: שירות הסימולטורים לא הגיב");
        break;
    case Result::stoppedSilent:
        why = Language::text(l, "stopped: silent while others waited", "остановлена: молчала, а за ней ждали",
                             "נעצרה: שתקה בזמן שאחרות המתינו");
        break;
    case Result::timedOut:
        why = Language::text(l, "stopped at its time limit", "остановлена по лимиту времени", "נעצרה במגבלת הזמן");
        break;
    default:
        if (record.status) {
            const std::string c = std::to_string(*record.status);
            why = Language::text(l, "exit code " + c, "код " + c, "קוד " + c);
        } else {
            why = Language::text(l, "failed", "ошибка", "נכשלה");
        }
    }
    return make("job",
                Language::text(l, "AI job failed on " + mac, "Задача ИИ упала на " + mac, "משימת AI נכשלה ב-" + mac),
                Text::clipped(job, 120, "") + ": " + why);
}

PushMessage AIPush::scriptMessage(AppLanguage l, bool failed, const std::string& mac, const std::string& title,
                                  const std::optional<std::string>& detail) {
    std::string body = title;
    if (detail) body += "\n" + Text::clipped(*detail, 120, "");
    return make("script",
                failed ? Language::text(l, "Script failed on " + mac, "Скрипт упал на " + mac, "הסקריפט נכשל ב-" + mac)
                       : Language::text(l, "Script done on " + mac, "Скрипт закончил на " + mac,
                                        "הסקריפט הסתיים ב-" + mac),
                body);
}

PushMessage AIPush::buildMessage(AppLanguage l, bool ready, const std::string& description) {
    return make("build",
                ready ? Language::text(l, "TestFlight build is ready", "Сборка в TestFlight готова",
                                       "הגרסה ב-TestFlight מוכנה")
                      : Language::text(l, "TestFlight build failed processing", "Сборка не прошла обработку в TestFlight",
                                       "עיבוד הגרסה ב-TestFlight נכשל"),
                description);
}

PushMessage AIPush::screenMessage(AppLanguage l, const std::string& mac, const std::string& viewer) {
    return make("screen",
                Language::text(l, "The screen of " + mac + " is being viewed", "Экран " + mac + " просматривают",
                               "צופים במסך של " + mac),
                Language::text(l, "From the paired device \u201C" + viewer + "\u201D.",
                               "С подключённого устройства «" + viewer + "».",
                               "מהמכשיר המצומד \"" + viewer + "\"."));
}
