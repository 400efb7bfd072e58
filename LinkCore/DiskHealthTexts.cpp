// The words of a drive-health notice in English, Russian and Hebrew.

#include "LinkCore/BidiMarks.hpp"
#include "LinkCore/DiskHealthPush.hpp"

#include <algorithm>

namespace {

using namespace BidiMarks;

using Counter = DiskVerdict::Counter;


// One phrase in three languages, held as string literals. Any language that is neither English nor
// Russian falls to Hebrew in in(); callers that leave the Hebrew slot empty word the Hebrew line
// themselves.
struct Three {
    const char* en;
    const char* ru;
    const char* he;
    std::string in(AppLanguage l) const { return l == AppLanguage::en ? en : l == AppLanguage::ru ? ru : he; }
};

// The names begin in lower case because they may stand in the middle of a joined list; message()
// raises the first letter of the finished body.
Three label(Counter counter) {
    switch (counter) {
    case Counter::reallocated: return {"reallocated sectors", "переназначено секторов", "סקטורים שהוקצו מחדש"};
    case Counter::pending: return {"pending sectors", "нестабильных секторов", "סקטורים לא יציבים"};
    case Counter::uncorrectable: return {"unreadable sectors", "нечитаемых секторов", "סקטורים לא קריאים"};
    case Counter::media: break;
    }
    return {"media errors", "ошибок носителя", "שגיאות מדיה"};
}

// The first letter upper-cased: Latin and Cyrillic lower-case letters; anything else as it is.
std::string upperFirst(std::string text) {
    if (text.empty()) return text;
    // Unsigned, because a plain char may be signed and 0xD0 or 0xD1 would then compare as a
    // negative number.
    const auto c0 = static_cast<unsigned char>(text[0]);
    if (c0 >= 'a' && c0 <= 'z') {
        text[0] = static_cast<char>(c0 - 32);
    } else if (text.size() >= 2 && (c0 == 0xD0 || c0 == 0xD1)) {
        // Joins the two UTF-8 bytes into one code point: 0xD1 0x80 gives 0x440, the letter р.
        const unsigned cp = ((c0 & 0x1Fu) << 6) | (static_cast<unsigned char>(text[1]) & 0x3Fu);
        unsigned upper = cp;
        // The basic Cyrillic letters lie 0x20 above their capitals, the extra ones such as ё
        // (0x451) 0x50 above. A code point outside both ranges is written back unchanged.
        if (cp >= 0x430 && cp <= 0x44F) upper = cp - 0x20;
        else if (cp >= 0x450 && cp <= 0x45F) upper = cp - 0x50;
        // The lead byte can change too: р is 0xD1 0x80, but its capital, 0x420, is 0xD0 0xA0. The
        // text keeps its length.
        text[0] = static_cast<char>(0xC0 | (upper >> 6));
        text[1] = static_cast<char>(0x80 | (upper & 0x3F));
    }
    return text;
}

// The first matching case wins, so the order sets the priority. A failing SSD is titled a failure
// even without a failed SMART check; on a hard disk, growing sectors come before the general
// problem title.
std::string title(const DiskHealthEvent& event, AppLanguage l, const std::string& disk, const std::string& mac,
                  bool sectorsGrew) {
    const DiskVerdict& d = event.disk;
    const bool fails = d.steady == DiskLevel::fail;
    if (d.smartFailed || (d.isSSD && fails))
        return disk + Three{" on ", " на ", " ב-"}.in(l) + mac +
               Three{" reports a failure", " сообщает о сбое", " מדווח על תקלה"}.in(l);
    if (sectorsGrew)
        return disk + Three{" on ", " на ", " ב-"}.in(l) + mac +
               Three{": bad sectors are growing", ": растут плохие секторы", ": מספר הסקטורים הפגומים עולה"}.in(l);
    if (fails)
        return disk + Three{" on ", " на ", " ב-"}.in(l) + mac +
               Three{" reports a problem", " сообщает о проблеме", " מדווח על בעיה"}.in(l);
    // Past this branch wearCrossed holds a value, which the dereference below relies on. The
    // Hebrew sentence starts with its verb, so it cannot be joined from the same parts as the
    // other two.
    if (!event.wearCrossed) {
        if (l == AppLanguage::he) return "כדאי לבדוק את " + disk + " ב-" + mac;
        return disk + Three{" on ", " на ", ""}.in(l) + mac + Three{" is worth a check", ": стоит проверить", ""}.in(l);
    }
    const std::string w = std::to_string(*event.wearCrossed);
    if (l == AppLanguage::en) return disk + " on " + mac + " is " + w + " % worn";
    if (l == AppLanguage::ru) return disk + " на " + mac + " изношен на " + w + " %";
    return disk + " ב-" + mac + " שחוק ב-" + w + "%";
}

// Collects the facts behind the title, one per entry and without end punctuation, since message()
// joins them with commas. The result may be empty.
std::vector<std::string> details(const DiskHealthEvent& event, AppLanguage l) {
    const DiskVerdict& d = event.disk;
    const bool he = l == AppLanguage::he;
    std::vector<std::string> lines;
    if (d.smartFailed)
        lines.push_back(Three{"SMART: the disk failed its own check", "SMART: диск не прошёл самопроверку",
                              "SMART: הדיסק נכשל בבדיקה העצמית"}
                            .in(l));
    for (Counter counter : DiskVerdict::allCounters) {
        auto count = d.counts.find(counter);
        if (count == d.counts.end()) continue;
        auto change = std::find_if(event.grown.begin(), event.grown.end(),
                                    [&](const DiskHealthEvent::Change& c) { return c.counter == counter; });
        // A counter that grew shows both values, as in "pending sectors 8 → 12"; one that did not
        // grow shows its count, and a zero is left out.
        if (change != event.grown.end()) {
            // The isolate marks keep "8 → 12" in left-to-right order inside a Hebrew line, where
            // the two numbers could otherwise swap sides of the arrow.
            const std::string span = std::to_string(change->from) + " → " + std::to_string(change->to);
            lines.push_back(label(counter).in(l) + " " + (he ? lri + span + pdi : span));
        } else if (count->second != 0) {
            lines.push_back(label(counter).in(l) + ": " + std::to_string(count->second));
        }
    }
    if (d.isSSD && d.spare && d.reason == DiskReason::spare) {
        const std::string s = std::to_string(*d.spare);
        lines.push_back(he ? "תאים רזרביים: " + s + "%"
                           : Three{"spare blocks left: ", "запас ячеек: ", ""}.in(l) + s + " %");
    }
    if (d.wear && event.wearCrossed) {
        const std::string w = std::to_string(*d.wear);
        lines.push_back(he ? "שחיקה: " + w + "%" : Three{"wear: ", "износ: ", ""}.in(l) + w + " %");
    }
    if (d.reason == DiskReason::critical)
        lines.push_back(Three{"SMART: critical warning", "SMART: критическое предупреждение", "SMART: אזהרה קריטית"}.in(l));
    if (he)
        for (std::string& line : lines) line = Language::rtlMarked(std::move(line));
    return lines;
}

// Only the steady level asks for a backup at once; a failed SMART check by itself does not change
// the tip.
std::string advice(const DiskVerdict& d, AppLanguage l) {
    if (d.steady == DiskLevel::fail) return Three{"Back it up now.", "Сделайте копию сейчас.", "גבו אותו עכשיו."}.in(l);
    if (d.isSSD)
        return Three{"It works, but its reserve is running out. Make sure your backup is recent.",
                     "Работает, но запас подходит к концу. Проверьте, что резервная копия свежая.",
                     "הוא עובד, אבל הרזרבה אוזלת. ודאו שהגיבוי עדכני."}
            .in(l);
    return Three{"Copy what matters while it still reads.", "Скопируйте важное, пока диск читается.",
                 "העתיקו את מה שחשוב כל עוד הדיסק נקרא."}
        .in(l);
}

}  // namespace

// With one grown counter on a hard disk that is not failing, the English body reads "Pending
// sectors 8 → 12. Copy what matters while it still reads." With no details the body is the tip
// alone.
PushMessage DiskHealthPush::message(const DiskHealthEvent& event, AppLanguage language, const std::string& mac,
                                    bool sectorsGrew) {
    const bool he = language == AppLanguage::he;
    // Drive and machine names can be in any script. The isolates let each take its own direction
    // without reordering the Hebrew words around it.
    const std::string disk = he ? fsi + event.disk.name + pdi : event.disk.name;
    const std::string machine = he ? fsi + mac + pdi : mac;
    std::string head = title(event, language, disk, machine, sectorsGrew);
    std::string tip = advice(event.disk, language);
    if (he) {
        head = Language::rtlMarked(std::move(head));
        tip = Language::rtlMarked(std::move(tip));
    }
    const std::vector<std::string> lines = details(event, language);
    std::string body;
    for (const std::string& line : lines) body += (body.empty() ? "" : ", ") + line;
    body = body.empty() ? tip : upperFirst(std::move(body)) + ". " + tip;
    PushMessage m;
    m.kind = "diskhealth";
    m.title = he ? Language::rtlMarked(std::move(head)) : std::move(head);
    m.body = he ? Language::rtlMarked(std::move(body)) : std::move(body);
    return m;
}
