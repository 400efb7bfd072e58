/*
 * Builds the QLocale from the language's raw value, passed with its explicit length.
 */
#include "Tavrin_Kelvane/Windows/LanguageLocale.hpp"

QLocale languageLocale(AppLanguage language) {
    const std::string_view raw = Language::rawValue(language);
    return QLocale(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
}
