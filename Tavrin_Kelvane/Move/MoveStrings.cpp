/*
 * Turns the Russian text written at the place of use into the owner's language, with the Russian
 * text itself as the key. The plain form looks the text up in one constant table; the form with a
 * value calls it first and then puts the value where "%@" stands in the translated text. Because
 * the value goes in after the lookup, the key passed must still hold "%@", and each language can
 * place the value where its own grammar wants it.
 */
#include "Tavrin_Kelvane/Move/MoveStrings.hpp"

namespace MoveStrings {

namespace moveStrings {
namespace {

// Columns are Russian, English and Hebrew. The first is the lookup key, so it must match the text
// used in the code character for character, including "…", "«»" and the final full stop; when a
// Russian text is changed in one place and not in the other, the row is no longer found. A row
// whose key holds "%@" needs it once in the other columns too, at any position: the "in use by %@"
// row has it in the middle in English and at the very start in Hebrew.
constexpr Language::TextRow rows[] = {
    // Folder titles.
    {"Xcode DerivedData", "Xcode DerivedData", "Xcode DerivedData"},
    {"Архивы Xcode", "Xcode archives", "ארכיוני Xcode"},
    {"Символы устройств iOS", "iOS device symbols", "סמלי מכשירי iOS"},
    {"Символы устройств watchOS", "watchOS device symbols", "סמלי מכשירי watchOS"},
    {"Модели ИИ (Hugging Face)", "AI models (Hugging Face)", "מודלים של בינה מלאכותית (Hugging Face)"},
    {"Модели ИИ (Ollama)", "AI models (Ollama)", "מודלים של בינה מלאכותית (Ollama)"},
    {"Модели ИИ (LM Studio)", "AI models (LM Studio)", "מודלים של בינה מלאכותית (LM Studio)"},
    {"Резервные копии iPhone и iPad", "iPhone and iPad backups", "גיבויים של iPhone ו-iPad"},
    {"Кэш npm", "npm cache", "מטמון npm"},
    {"Кэш pip", "pip cache", "מטמון pip"},
    {"Загрузки Homebrew", "Homebrew downloads", "הורדות Homebrew"},
    {"Кэш Yarn", "Yarn cache", "מטמון Yarn"},
    {"Кэши Gradle", "Gradle caches", "מטמוני Gradle"},
    {"Кэш сборки Go", "Go build cache", "מטמון הבנייה של Go"},
    {"Кэш CocoaPods", "CocoaPods cache", "מטמון CocoaPods"},
    {"Кэш пакетов Swift", "Swift package cache", "מטמון החבילות של Swift"},
    // Problems.
    {"нужно право на чтение этой папки",
     "needs permission to read this folder", "נדרשת הרשאת קריאה לתיקייה הזו"},
    {"можно только папки внутри вашей папки пользователя",
     "only folders inside your home folder", "רק תיקיות בתוך תיקיית הבית שלך"},
    {"это не папка или она уже перенесена", "not a folder, or already moved", "זו אינה תיקייה, או שכבר הועברה"},
    {"это главная папка, перенесите то, что внутри",
     "a main folder: move what is inside it", "זו תיקייה ראשית: העבירו את מה שבתוכה"},
    {"это данные программ, они нужны на Mac",
     "app data: programs need it on the Mac", "אלה נתוני תוכנות, הם נחוצים ב-Mac"},
    {"это папка облачного диска", "a cloud drive folder", "זו תיקיית כונן ענן"},
    {"она синхронизируется с облачным диском", "it is synced with a cloud drive", "היא מסונכרנת עם כונן ענן"},
    {"медиатеку или программу переносят средствами самой программы",
     "a library or an app moves with that program's own tools", "ספרייה או תוכנה מעבירים בכלים של התוכנה עצמה"},
    {"рядом уже есть перенесённая папка",
     "a folder already moved is inside or around it", "בסביבה יש תיקייה שכבר הועברה"},
    {"это образ диска", "a disk image", "זו תמונת דיסק"},
    {"это диск резервных копий Mac", "a Mac's backup disk", "זה דיסק גיבוי של Mac"},
    {"диск только для чтения", "the disk is read-only", "הדיסק לקריאה בלבד"},
    {"её сейчас использует %@: закройте и повторите",
     "in use by %@: quit it and try again", "%@ משתמש/ת בה עכשיו: סגרו ונסו שוב"},
    {"этот формат теряет права и ссылки, нужен ext4",
     "this format loses permissions and links; ext4 is needed", "פורמט זה מאבד הרשאות וקישורים, נדרש ext4"},
    {"сначала подключите диск", "connect the disk first", "חברו קודם את הדיסק"},
    {"не хватает свободного места", "not enough free space", "אין מספיק מקום פנוי"},
    {"копия не совпала с оригиналом, ничего не изменено",
     "the copy did not match the original; nothing was changed", "העותק לא תאם את המקור, דבר לא שונה"},
    // The window.
    {"Перенести на внешний диск", "Move to an external disk", "העברה לדיסק חיצוני"},
    {"ИИ предлагает перенести на внешний диск",
     "AI suggests moving to an external disk", "הבינה המלאכותית מציעה להעביר לדיסק חיצוני"},
    {"На диск", "To disk", "לדיסק"},
    {"свободно %@", "%@ free", "%@ פנויים"},
    {"Диск не зашифрован: перенесённое можно прочитать на любом компьютере.",
     "The disk is not encrypted: what is moved can be read on any computer.",
      "הדיסק אינו מוצפן: את מה שהועבר אפשר לקרוא בכל מחשב."},
    {"Подключите внешний диск в формате ext4",
     "Connect an external disk formatted as ext4", "חברו דיסק חיצוני בפורמט ext4"},
    {"Считаю размеры…", "Measuring sizes…", "מחשב גדלים…"},
    {"Больших папок для переноса не нашлось.", "No big folders to move were found.", "לא נמצאו תיקיות גדולות להעברה."},
    {"Другая папка…", "Another folder…", "תיקייה אחרת…"},
    {"Любая папка в вашей папке пользователя, кроме данных программ и облачных папок",
     "Any folder in your home folder except app data and cloud drive folders",
      "כל תיקייה בתיקיית הבית שלך, מלבד נתוני תוכנות ותיקיות ענן"},
    {"Уже перенесено", "Already moved", "כבר הועבר"},
    {"Переношу: %@", "Moving: %@", "מעביר: %@"},
    {"Считаю размер: %@", "Measuring: %@", "מחשב גודל: %@"},
    {"Готово", "Done", "סיום"},
    {"Перенести выбранное", "Move selected", "העבר את הנבחר"},
    {"Перенести %@", "Move %@", "העבר %@"},
    {"Без диска Mac начнёт этот кэш заново",
     "Without the disk the Mac starts this cache afresh", "בלי הדיסק ה-Mac יתחיל את המטמון הזה מחדש"},
    {"Без диска будет недоступно", "Unavailable without the disk", "לא יהיה זמין בלי הדיסק"},
    {"Вернуть на Mac", "Bring back to the Mac", "החזר ל-Mac"},
    {"на диске «%@»", "on disk “%@”", "בדיסק „%@”"},
    {"диск не подключён: пока временная папка на Mac",
     "disk not connected: a temporary folder on the Mac for now", "הדיסק לא מחובר: בינתיים תיקייה זמנית ב-Mac"},
    {"диск «%@» не подключён: недоступно", "disk “%@” not connected: unavailable", "הדיסק „%@” לא מחובר: לא זמין"},
    {"Эту папку переносить нельзя: %@", "This folder cannot be moved: %@", "אי אפשר להעביר את התיקייה הזו: %@"},
    {"Перенесено: %@", "Moved: %@", "הועברו: %@"},
    {"Возвращено на Mac: %@", "Brought back to the Mac: %@", "הוחזר ל-Mac: %@"},
    {"Выбрать", "Choose", "בחירה"},
};

}  // namespace
}  // namespace moveStrings

// There is no error for an unknown text: it comes back in Russian, so a forgotten row shows up as
// a Russian line in an English or Hebrew window.
std::string localized(std::string_view russian, AppLanguage language) {
    return Language::fromTable(moveStrings::rows, russian, language);
}

// `value` is inserted as given and is not translated, so a caller that needs it in the owner's
// language passes it already translated, as MoveModel does with moveProblemText().
std::string localized(std::string_view russian, std::string_view value, AppLanguage language) {
    // Looked up with "%@" still in it; a text with the value already filled in would match no row.
    std::string text = localized(russian, language);
    // In Hebrew the value (a size with its unit, a folder's or a program's name) stands
    // between first-strong isolates: bare, "העבר 51.0 GB" would show as "GB 51.0 העבר".
    const std::string shown = language == AppLanguage::he ? "\u2068" + std::string(value) + "\u2069" : std::string(value);
    // The position is searched in the translation, not in the key. "Перенести %@" with "51.0 GB"
    // in English gives "Move %@", where the mark is found at 5 and its two characters give way to
    // "Move 51.0 GB". A text without the mark is returned unchanged and the value is not shown.
    // There is a single replacement, so a folder name that itself contains "%@" stays as it is.
    if (const std::size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, shown);
    return text;
}


}  // namespace MoveStrings
