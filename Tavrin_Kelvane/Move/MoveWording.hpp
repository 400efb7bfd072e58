#pragma once
// How the move window and its neighbours word the relocation core's folders and
// problems: the core names its folders and words its refusals, disk problems and failures
// in English; the owner reads them in the window's words (MoveStrings).

#include "VantorCore/Text/AppLanguage.hpp"

#include <string>
#include <string_view>

// The display title of a folder: the catalogue folder's own title for one of its sixteen
// ids (exact), else `title` unchanged (a folder the owner picked keeps its name).
std::string moveTitle(std::string_view id, std::string_view title, AppLanguage language = Language::current());

// The wording of one English text of the core, by the first rule that applies: a text
// known whole; "in use by NAMES; …" naming the programs; a format that loses permissions
// and links; "connect …"; "… needed"; a copy that "differs". Any other text is
// returned unchanged.
std::string moveProblemText(std::string_view text, AppLanguage language = Language::current());
