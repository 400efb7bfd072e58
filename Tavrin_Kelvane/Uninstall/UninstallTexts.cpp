/*
 * Turns a Russian key into the finished text for a language, and a pair of dates into a phrase
 * such as "3 дня назад". A lookup goes through the table first, then the placeholders are filled,
 * and Hebrew results are marked for direction last. Relative dates use the table just for today
 * and yesterday; longer spans are put together from word lists beside the code, because their form
 * depends on the number. Nothing here keeps state between calls.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"

#include <cmath>
#include <cstdint>

namespace uninstallTexts {
namespace {

// Each row holds the Russian key, then the English and the Hebrew text. The key has to match the
// string a caller passes character for character, including quotes, dashes and the ellipsis, so
// rewording a Russian text means changing it here and at its callers together; otherwise the other
// languages fall back to Russian. Placeholders are numbered, so a translation may put them in
// another order, but a number must mean the same value in all three columns.
constexpr Language::TextRow translations[] = {
    {"Удалить программу", "Uninstall an App", "הסרת תוכנה"},
    {"Программ не нашлось", "No apps were found", "לא נמצאו תוכנות"},
    {"Нет программы с таким названием", "No app has that name", "אין תוכנה בשם הזה"},
    {"Удаление «%1» не завершилось: файлы ниже остались. Их можно удалить снова.",
     "Uninstalling “%1” did not finish: the files below are still there. You can remove them again.",
     "הסרת „%1” לא הושלמה: הקבצים שלמטה נשארו. אפשר למחוק אותם שוב."},
    {"Удаление «%1» не завершилось, а доступ к оставшимся файлам теперь есть. Нажмите «Повторить».",
     "Uninstalling “%1” did not finish, and the remaining files can be reached now. Press “Retry”.",
     "הסרת „%1” לא הושלמה, ועכשיו יש גישה לקבצים שנשארו. לחצו „לנסות שוב”."},
    {"«%1» не закрылась даже принудительно.", "“%1” did not quit, even by force.", "„%1” לא נסגרה גם בכוח."},
    {"«%1» не закрылась. Нажмите «Принудительно».", "“%1” did not quit. Press “Force”.",
     "„%1” לא נסגרה. לחצו „בכוח”."},
    {"«%1» удалена вместе с файлами: %2. Освобождено %3.", "“%1” was deleted with its files: %2. Freed %3.",
     "„%1” נמחקה יחד עם הקבצים שלה: %2. התפנו %3."},
    {"Не удалось удалить сразу, лежат в Корзине: %1.", "Could not be deleted at once, left in the Trash: %1.",
     "לא נמחקו מיד ונשארו באשפה: %1."},
    {"«%1» в Корзине: удалить её сразу нельзя, она принадлежит системе. Место (%2) освободится, когда очистите "
     "Корзину.",
     "“%1” is in the Trash: it cannot be deleted at once, it belongs to the system. The space (%2) frees up when you "
     "empty the Trash.",
     "„%1” באשפה: אי אפשר למחוק אותה מיד, היא שייכת למערכת. המקום (%2) יתפנה כשתרוקנו את האשפה."},
    {"«%1» в Корзине вместе с файлами: %2. Место (%3) освободится, когда очистите Корзину.",
     "“%1” is in the Trash with its files: %2. The space (%3) frees up when you empty the Trash.",
     "„%1” באשפה יחד עם הקבצים שלה: %2. המקום (%3) יתפנה כשתרוקנו את האשפה."},
    {"«%1» не закрылась. Отметьте «Закрыть принудительно» и попробуйте снова.",
     "“%1” did not quit. Tick “Quit by force” and try again.", "„%1” לא נסגרה. סמנו „לסגור בכוח” ונסו שוב."},
    {"Не удалено: %1", "Not removed: %1", "לא הוסר: %1"},
    {"Не удалось удалить: %1 — ниже, что и почему.", "Could not remove: %1 — see below what and why.",
     "לא ניתן היה למחוק: %1 — למטה מה ולמה."},
    {"Остатки удалены: %1, %2.", "Leftovers removed: %1, %2.", "השאריות נמחקו: %1, %2."},
    {"Удалено: %1. Всё ещё не удаётся: %2.", "Removed: %1. Still failing: %2.", "נמחקו: %1. עדיין לא מצליח: %2."},
    {"ИИ предлагает удалить «%1»", "AI suggests uninstalling “%1”", "הבינה המלאכותית מציעה להסיר את „%1”"},
    {"Поиск", "Search", "חיפוש"},
    {"открыта", "open", "פתוחה"},
    {"открывали %1", "opened %1", "נפתחה %1"},
    {"Программа и выбранные файлы уходят в Корзину: до её очистки всё можно вернуть.",
     "The app and the chosen files go to the Trash: until it is emptied, everything can be put back.",
     "התוכנה והקבצים שנבחרו עוברים לאשפה: עד שתרוקן, אפשר להחזיר הכול."},
    {"Программа и выбранные файлы удаляются сразу, минуя Корзину: вернуть их будет нельзя.",
     "The app and the chosen files are deleted at once, bypassing the Trash: they cannot be put back.",
     "התוכנה והקבצים שנבחרו נמחקים מיד, בלי לעבור באשפה: לא יהיה אפשר להחזיר אותם."},
    {"Ищу её файлы…", "Looking for its files…", "מחפש את הקבצים שלה…"},
    {"Её файлы в %1:", "Its files in %1:", "הקבצים שלה ב־%1:"},
    {"Других файлов в %1 не нашлось.", "No other files in %1.", "לא נמצאו קבצים אחרים ב־%1."},
    {"найдено по имени, проверьте", "found by name, check it", "נמצא לפי השם, כדאי לבדוק"},
    {"данные песочницы", "sandbox data", "נתוני ארגז חול"},
    {"Удалять сразу, минуя Корзину", "Delete at once, bypassing the Trash", "למחוק מיד, בלי לעבור באשפה"},
    {"Выбрано: %1", "Chosen: %1", "נבחרו: %1"},
    {"Готово", "Done", "סיום"},
    {"Переместить в Корзину", "Move to Trash", "העברה לאשפה"},
    {"Удалить навсегда", "Delete for Good", "מחיקה לצמיתות"},
    {"Удалить «%1» навсегда?", "Delete “%1” for good?", "למחוק את „%1” לצמיתות?"},
    {"Программа и выбранные файлы удаляются, минуя Корзину. Вернуть их будет нельзя.",
     "The app and the chosen files are deleted, bypassing the Trash. They cannot be put back.",
     "התוכנה והקבצים שנבחרו נמחקים בלי לעבור באשפה. לא יהיה אפשר להחזיר אותם."},
    {"Отмена", "Cancel", "ביטול"},
    {"Закрыть", "Quit", "סגירה"},
    {"Закрыть программу; она может спросить о несохранённых документах",
     "Quit the app; it may ask about unsaved documents", "לסגור את התוכנה; היא עשויה לשאול על מסמכים שלא נשמרו"},
    {"Принудительно…", "Force…", "בכוח…"},
    {"Закрыть сразу вместе с её помощниками; несохранённые документы пропадут",
     "Quit at once with its helpers; unsaved documents are lost",
     "לסגור מיד יחד עם תהליכי העזר שלה; מסמכים שלא נשמרו יאבדו"},
    {"Программа открыта: Kelvane сначала закроет её (она может спросить о несохранённых документах).",
     "The app is open: Kelvane quits it first (it may ask about unsaved documents).",
     "התוכנה פתוחה: Kelvane יסגור אותה קודם (היא עשויה לשאול על מסמכים שלא נשמרו)."},
    {"Программа открыта: Kelvane закроет её принудительно, несохранённые документы пропадут.",
     "The app is open: Kelvane quits it by force, unsaved documents are lost.",
     "התוכנה פתוחה: Kelvane יסגור אותה בכוח, מסמכים שלא נשמרו יאבדו."},
    {"Закрыть сейчас, не удаляя:", "Quit now without uninstalling:", "לסגור עכשיו בלי להסיר:"},
    {"Закрыть принудительно (если не закрывается или зависла)", "Quit by force (when it does not quit or hangs)",
     "לסגור בכוח (אם היא לא נסגרת או תקועה)"},
    {"Не удалось удалить: %1", "Could not remove: %1", "לא ניתן היה למחוק: %1"},
    {"Доступ к этим файлам теперь есть: «Повторить» должен их удалить.",
     "These files can be reached now: “Retry” should remove them.",
     "עכשיו יש גישה לקבצים האלה: „לנסות שוב” אמור למחוק אותם."},
    {"Самому предлагать повторить, пока удаление не завершено", "Offer a retry by itself until the removal is done",
     "להציע לנסות שוב מעצמו עד שההסרה תושלם"},
    {"Оставить как есть", "Leave as Is", "להשאיר כך"},
    {"Повторить", "Retry", "לנסות שוב"},
    {"Показать в файловом менеджере", "Show in the File Manager", "הצגה במנהל הקבצים"},
    {"песочница Flatpak защищает данные другой программы", "a Flatpak sandbox protects another app's data", "ארגז החול של Flatpak מגן על נתונים של תוכנה אחרת"},
    {"нет прав: принадлежит системе", "no permission: belongs to the system", "אין הרשאה: שייך למערכת"},
    {"уже нет", "already gone", "כבר לא קיים"},
    {"вне папок данных программ или по ссылке: Kelvane это не трогает",
     "outside the app data folders or through a link: Kelvane leaves it",
     "מחוץ לתיקיות נתוני התוכנות או דרך קישור: Kelvane לא נוגע בזה"},
    {"сегодня", "today", "היום"},
    {"вчера", "yesterday", "אתמול"},
};

// Copies the pattern in one pass and swaps "%1" to "%9" for the value at that position, counted
// from one. Inserted values are not scanned again, so an app whose name contains "%2" keeps it as
// it is. With the values {"A", "5"}, "«%1»: %2" becomes "«A»: 5".
std::string filled(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Just one digit is read, so "%10" means the first value followed by a zero. A percent
        // sign at the very end, or before anything other than 1 to 9, is copied as an ordinary
        // character.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '1');
            // A placeholder without a matching value disappears from the text instead of staying
            // visible as "%3".
            if (index < values.size()) out += values[index];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The Russian word for `n` of a unit: one, few (2–4) or many.
std::string_view russianPlural(std::int64_t n, std::string_view one, std::string_view few, std::string_view many) {
    // The last two digits are checked before the last one, because 11 to 14 take the many form in
    // spite of their endings. So 21 gives "день" and 22 gives "дня", while 11 and 112 both give
    // "дней". Zero and endings 5 to 9 fall through to many. The count must not be negative: in C++
    // the remainder of a negative number is negative, and the tests would miss it.
    const std::int64_t tens = n % 100, units = n % 10;
    if (tens >= 11 && tens <= 14) return many;
    if (units == 1) return one;
    if (units >= 2 && units <= 4) return few;
    return many;
}

}  // namespace
}  // namespace uninstallTexts

namespace UninstallTexts {

std::string text(std::string_view russian, AppLanguage language, const std::vector<std::string>& values) {
    using namespace uninstallTexts;
    // The lookup comes before filling, since the table knows the pattern with its placeholders and
    // not the finished sentence.
    std::string out = filled(Language::fromTable(translations, russian, language), values);
    // A value may bring the first Hebrew into a text whose pattern has none.
    return language == AppLanguage::he ? Language::rtlMarked(std::move(out)) : out;
}

// Counts whole spans of 24 hours, not calendar days: something from 23 hours ago is still
// "сегодня" even if midnight has passed, and 47 hours ago is "вчера".
std::string relativeDate(Date date, Date now, AppLanguage language) {
    using namespace uninstallTexts;
    const double seconds = Clock::secondsBetween(date, now);
    // A date later than `now` gives a negative span; it is raised to zero and so reads as today.
    const auto days = static_cast<std::int64_t>(std::floor(std::max(0.0, seconds) / 86400));
    if (days == 0) return text("сегодня", language);
    if (days == 1) return text("вчера", language);
    std::int64_t n = days;
    int unit = 0;  // days, months, years
    // Years are tested before months, as 365 days would also pass the test for 30. Months count as
    // 30 days and years as 365, both rounded down: 59 days is 1 month, 364 days is 12 months and
    // 800 days is 2 years.
    if (days >= 365) {
        n = days / 365;
        unit = 2;
    } else if (days >= 30) {
        n = days / 30;
        unit = 1;
    }
    const std::string count = std::to_string(n);
    switch (language) {
    case AppLanguage::ru: {
        // The rows follow `unit` (days, months, years) and the columns follow the argument order
        // of russianPlural. For 90 days, n is 3 and unit is 1, which picks "месяца" and gives "3
        // месяца назад".
        constexpr std::string_view words[3][3] = {
            {"день", "дня", "дней"}, {"месяц", "месяца", "месяцев"}, {"год", "года", "лет"}};
        return count + " " + std::string(russianPlural(n, words[unit][0], words[unit][1], words[unit][2])) + " назад";
    }
    case AppLanguage::he: {
        constexpr std::string_view words[3] = {"ימים", "חודשים", "שנים"};
        constexpr std::string_view single[3] = {"יום", "חודש", "שנה"};
        // This text is built without going through text(), so it has to be marked right to left
        // here. The number stays in front of the singular too: 40 days gives the count 1 with the
        // word for one month.
        return Language::rtlMarked("לפני " + count + " " + std::string(n == 1 ? single[unit] : words[unit]));
    }
    // English shares the default branch, so a language without a case of its own gets English
    // wording here.
    case AppLanguage::en:
    default: {
        constexpr std::string_view words[3] = {"day", "month", "year"};
        return count + " " + std::string(words[unit]) + (n == 1 ? "" : "s") + " ago";
    }
    }
}

}  // namespace UninstallTexts
