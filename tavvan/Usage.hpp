#pragma once
// The usage text, printed for help and for a command word the tool does not know.

namespace tavvan {

extern const char* const usageText;

// The usage text and one newline on standard output.
void printUsage();

}  // namespace tavvan
