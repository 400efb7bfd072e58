#pragma once
// How an AI assistant client is named to the owner.

#include <string>

// "Claude" for an empty text; the text itself when it names Claude in any letter case;
// otherwise "Claude (<text>)".
std::string assistantClientLabel(const std::string& client);
