#pragma once
// The uninstaller window's texts. The Russian text is the key in every language; "%1",
// "%2", "%3" stand for the values filled in. A Hebrew text is marked right to left.

#include "Platform/Clock.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace UninstallTexts {

// The text for `russian` in `language` (the key itself for Russian and for a key with no
// translation), its placeholders filled with `values` in order.
std::string text(std::string_view russian, AppLanguage language, const std::vector<std::string>& values = {});

// How long ago `date` was, as of `now`: "сегодня", "вчера", "3 дня назад", … in the
// language's words.
std::string relativeDate(Date date, Date now, AppLanguage language);

}  // namespace UninstallTexts
