#pragma once
// The readers of the three property-list forms, each for bytes already known to be in
// its form; PropertyList::parse chooses between them.

#include "Platform/PropertyList.hpp"

namespace PropertyList {

std::optional<Value> parseXml(std::string_view bytes);
std::optional<Value> parseBinary(std::string_view bytes);
std::optional<Value> parseOpenStep(std::string_view bytes);

// Dates in the XML form: "2001-01-01T00:00:00Z" (UTC, whole seconds).
std::optional<Date> dateFromText(std::string_view text);
std::string dateText(Date date);

// Appends the code point (at most U+10FFFF, not a surrogate) in UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace PropertyList
