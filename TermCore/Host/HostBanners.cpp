/*
 * Builds the status lines for a kept or restored session in the interface language, each function
 * handing English, Russian and Hebrew variants to Language::text, which picks one. The functions
 * share no state and only return strings. The restored line already carries its own lead-in, while
 * the stopped and restart lines are bare text that the framing function gives the lead-in and the
 * terminal escapes.
 */
#include "TermCore/Host/HostBanners.hpp"

namespace Term::HostBanners {

std::string restored(AppLanguage language, const std::optional<std::string>& command) {
    std::string text = Language::text(language, "── Tavrin Kelvane: session restored after the session server restarted",
                                      "── Tavrin Kelvane: сессия восстановлена после перезапуска сервера сессий",
                                      "── Tavrin Kelvane: ההפעלה שוחזרה אחרי הפעלה מחדש של שרת ההפעלות");
    if (command)
        text += Language::text(language, "; running again: " + *command, "; снова запускаю: " + *command,
                               "; מריץ שוב: " + *command);
    return text;
}

std::string stopped(AppLanguage language, const std::string& keep) {
    return Language::text(language, "you stopped " + keep + "; it will not be restarted",
                          "вы остановили " + keep + "; перезапускать не буду",
                          "עצרת את " + keep + "; היא לא תופעל מחדש");
}

std::string restart(AppLanguage language, const std::string& keep, std::optional<std::int32_t> exitCode, long seconds) {
    std::string n = std::to_string(seconds);
    std::string reason;
    // An unknown exit code reads the same as a clean exit. With keep "make", code 2 and 5 seconds
    // the English line is "make ended with code 2; starting it again in 5 s"; with code 0 or none
    // it is "make ended; starting it again in 5 s".
    if (!exitCode || *exitCode == 0) {
        reason = Language::text(language, "ended", "завершилась", "הסתיימה");
    } else {
        std::string c = std::to_string(*exitCode);
        reason = Language::text(language, "ended with code " + c, "завершилась с кодом " + c, "הסתיימה בקוד " + c);
    }
    return Language::text(language, keep + " " + reason + "; starting it again in " + n + " s",
                          keep + " " + reason + "; снова запускаю через " + n + " с",
                          keep + " " + reason + "; מפעיל שוב בעוד " + n + " שנ׳");
}

std::string framed(const std::string& text) {
    // The first reset drops colours a program left on, and CR LF returns to column one as well as
    // moving down.
    return "\x1b[0m\r\n\x1b[2m── Tavrin Kelvane: " + text + " ──\x1b[0m\r\n";
}

}  // namespace Term::HostBanners
