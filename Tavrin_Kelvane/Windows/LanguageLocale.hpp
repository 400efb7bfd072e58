#pragma once
// The toolkit's locale of the application's language, for what the toolkit and the design
// system word by a locale (the freshness note's texts) where the windows' language, not
// the system's locale, decides.

#include "VantorCore/Text/AppLanguage.hpp"

#include <QLocale>

QLocale languageLocale(AppLanguage language);
