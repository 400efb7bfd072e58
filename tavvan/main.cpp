// tavvan: the command-line tool of Tavrin Kelvane.

#include "tavvan/Dispatch.hpp"
#include "tavvan/PrintLine.hpp"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        return tavvan::run(argc, argv);
    } catch (const std::exception& error) {
        // Puts out what was already printed first, so the error line comes after it when both
        // streams share a terminal.
        std::fflush(stdout);
        tavvan::printError(std::string("tavvan: ") + error.what());
        return 1;
    }
}
