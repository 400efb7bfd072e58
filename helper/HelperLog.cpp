/*
 * Writes an event to standard error under a fixed prefix, flushed at once.
 */
#include "helper/HelperLog.hpp"

#include <cstdio>

void helperLog(const std::string& line) {
    std::fprintf(stderr, "tavrin-kelvane-helper: %s\n", line.c_str());
    std::fflush(stderr);
}
