// tavvan: the command-line tool of Tavrin Kelvane.

#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    std::puts("usage: tavvan COMMAND [OPTIONS]");
    return argc > 1 ? 2 : 0;
}
