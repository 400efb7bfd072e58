// A companion module for the application's tests: it takes any arguments and stays until
// it is sent a signal, so that its process (and its program in a release folder) can be
// found and its command line read.
#include <unistd.h>

int main() {
    for (;;) ::pause();
}
