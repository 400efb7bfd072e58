#pragma once
// What the program writes on standard error while an object of this kind lives, readable
// at any moment, so a test can wait for a line: the descriptor goes to a file of its own
// and comes back when the object goes.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

class StandardErrorCapture {
public:
    StandardErrorCapture() {
        std::cerr.flush();
        std::fflush(stderr);
        char pattern[] = "/tmp/tavrin-stderr-XXXXXX";
        file_ = ::mkstemp(pattern);
        if (file_ < 0) throw std::runtime_error("mkstemp failed");
        ::unlink(pattern);
        saved_ = ::dup(2);
        if (saved_ < 0 || ::dup2(file_, 2) < 0) throw std::runtime_error("cannot redirect standard error");
    }
    ~StandardErrorCapture() {
        std::cerr.flush();
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        ::close(file_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Everything written so far.
    std::string text() const {
        std::cerr.flush();
        std::fflush(stderr);
        std::string out;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(file_, buffer, sizeof buffer, at);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
        return out;
    }

private:
    int file_ = -1;
    int saved_ = -1;
};
