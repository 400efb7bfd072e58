#pragma once
// The reason the application gives when it proposes quitting apps itself: how long the
// machine has been overloaded and why, in the owner's language.

#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <string>

// "Мак перегружен уже <seconds> с: <reasons, joined by ", ">." with the whole seconds
// (cut) and the assessment's reasons in `language` (English: reasonsEn, else reasons).
std::string suggestionReason(double overloadedSeconds, const Assessment& assessment, AppLanguage language);
