#pragma once
// The constant texts behind the scheme library: its table and the collection's licence.

#include <string_view>

namespace SchemeLibrary {

// Rows in the form `parseTable` reads, without a line feed after the last.
std::string_view tableText();
std::string_view collectionLicense();

}  // namespace SchemeLibrary
