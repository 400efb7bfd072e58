/*
 * Sounds the given beep, or the application's, then prints the message to standard error.
 */
#include "Tavrin_Kelvane/Queue/CoreFailure.hpp"

#include <QApplication>

#include <cstdio>

void reportCoreFailure(const std::string& what, const std::function<void()>& beep) {
    if (beep) beep();
    else QApplication::beep();
    std::fprintf(stderr, "tavrin-kelvane: %s\n", what.c_str());
}
