#pragma once
// The purple "ИИ" tag of AI agents and AI-started processes in the process lists.

#include "TavrinDesign/HueColors.hpp"

class QWidget;
class Tag;

// The purple of AI things, for dark and light windows.
inline constexpr TavrinDesign::AdaptiveColor aiPurple = TavrinDesign::HueColors::purple;

Tag* aiTag(QWidget* parent);
