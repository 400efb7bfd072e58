#pragma once
// The reader and writer of each scheme file format; SchemeFormat chooses between them.

#include "TermCore/Schemes/TerminalColors.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace SchemeFiles {

std::optional<TerminalText::Colors> readGhostty(std::string_view bytes);
std::optional<TerminalText::Colors> readKitty(std::string_view bytes);
std::optional<TerminalText::Colors> readWarp(std::string_view bytes);

std::string writeGhostty(const TerminalText::Colors& colors, std::string_view name);
std::string writeKitty(const TerminalText::Colors& colors, std::string_view name);
std::string writeWarp(const TerminalText::Colors& colors, std::string_view name);
// Throws PropertyList::PropertyListError when the property-list writer fails.
std::string writeIterm(const TerminalText::Colors& colors);

}  // namespace SchemeFiles
