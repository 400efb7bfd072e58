#pragma once
// The helper's events, one line each on standard error: the journal keeps them for the
// service.

#include <string>

void helperLog(const std::string& line);
