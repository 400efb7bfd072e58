// The watchdog's notices in English, Russian and Hebrew, and the times in them.

#include "LinkCore/BidiMarks.hpp"
#include "LinkCore/Watchdog.hpp"

#include "VantorCore/Text/NoticeTimes.hpp"

// tellBack passes one moment as `relativeTo` for all its times, so the texts of one notice agree
// with each other.
std::string Watchdog::timeText(Date date, Date relativeTo, const std::string& zone) {
    return NoticeTimes::clockTime(date, relativeTo, zone);
}

PushMessage Watchdog::unreachableNotice(AppLanguage language, const std::string& name, const std::string& since) {
    PushMessage m;
    m.kind = "watch";
    switch (language) {
    case AppLanguage::en:
        m.title = name + " is unreachable";
        m.body = "Since " + since + ". Power, internet, or the Mac was turned off. You'll hear when it's back.";
        break;
    case AppLanguage::ru:
        m.title = name + " не на связи";
        m.body = "С " + since + ". Причина может быть в питании, интернете или Mac выключили. Сообщу, когда вернётся.";
        break;
    case AppLanguage::he: {
        // The name is isolated with its own direction, so a Latin name such as "Office 2" does not
        // reorder the Hebrew words around it.
        const std::string isolated = std::string(BidiMarks::fsi) + name + BidiMarks::pdi;
        m.title = Language::rtlMarked(isolated + " לא זמין");
        m.body = Language::rtlMarked("מאז " + since + ". ייתכן שנפסק החשמל או האינטרנט, או שה-Mac כובה. אודיע כשיחזור.");
        break;
    }
    }
    return m;
}

PushMessage Watchdog::backNotice(AppLanguage language, const std::string& name, Cause cause, const std::string& boot,
                                 const std::string& since, const std::string& now) {
    const bool he = language == AppLanguage::he;
    // Inside Hebrew text the range is isolated as left-to-right; otherwise "09:10–11:45" could be
    // shown with its end before its start.
    const std::string period = he ? std::string(BidiMarks::lri) + since + "\u2013" + now + BidiMarks::pdi
                                  : since + "\u2013" + now;
    // All three texts are built before one is chosen, and only the Hebrew one passes through
    // rtlMarked. Any language other than English and Russian gets the Hebrew text, so a new
    // AppLanguage value needs its own branch here as well as in unreachableNotice.
    const auto pick = [language](std::string en, std::string ru, std::string hebrew) {
        return language == AppLanguage::en ? en : language == AppLanguage::ru ? ru : Language::rtlMarked(hebrew);
    };
    PushMessage m;
    m.kind = "watch";
    const std::string mac = he ? std::string(BidiMarks::fsi) + name + BidiMarks::pdi : name;
    m.title = pick(mac + " is back", mac + " снова на связи", mac + " חזר להיות זמין");
    // The three causes with a boot name its time; only `link` uses the period, as the machine did
    // not boot during that silence.
    switch (cause) {
    case Cause::power:
        m.body = pick("Power seems to have been out: it booted at " + boot + " after an unexpected shutdown.",
                      "Похоже, пропадало питание: Mac загрузился в " + boot + " после аварийного выключения.",
                      "כנראה שנפסק החשמל: ה-Mac עלה ב-" + boot + " אחרי כיבוי לא צפוי.");
        break;
    case Cause::restart:
        m.body = pick("It restarted at " + boot + " (normal shutdown or update).",
                      "Mac перезагрузился в " + boot + " (обычное выключение или обновление).",
                      "ה-Mac הופעל מחדש ב-" + boot + " (כיבוי רגיל או עדכון).");
        break;
    // Without both shutdown counts the notice states the restart and gives no reason for it.
    case Cause::booted:
        m.body = pick("It restarted at " + boot + ".", "Mac перезагрузился в " + boot + ".",
                      "ה-Mac הופעל מחדש ב-" + boot + ".");
        break;
    case Cause::link:
        m.body = pick("The Mac kept running; the connection dropped (" + period + ").",
                      "Mac работал, пропадала связь (" + period + ").",
                      "ה-Mac המשיך לפעול; החיבור נותק (" + period + ").");
        break;
    }
    return m;
}
