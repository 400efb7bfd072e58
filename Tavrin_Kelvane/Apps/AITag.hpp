#pragma once
// The purple "ИИ" tag of AI agents and AI-started processes in the process lists.

#include "TavrinDesign/AdaptiveColor.hpp"

class QWidget;
class Tag;

// The purple of AI things, for dark and light windows.
inline constexpr TavrinDesign::AdaptiveColor aiPurple{0.749, 0.353, 0.949, 0.686, 0.322, 0.871};

Tag* aiTag(QWidget* parent);
