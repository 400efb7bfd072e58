/*
 * Builds the AI tag as a new widget, owned by its parent when given one.
 */
#include "Tavrin_Kelvane/Apps/AITag.hpp"

#include "Tavrin_Kelvane/SmallViews/Tag.hpp"

Tag* aiTag(QWidget* parent) { return new Tag(QStringLiteral("ИИ"), aiPurple, parent); }
