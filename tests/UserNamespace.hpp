#pragma once
// Whether this process may make a user namespace in which it is root, with a mount
// namespace of its own (`unshare --user --map-root-user --mount`): the kernel refuses one
// inside a chroot, and some systems switch unprivileged user namespaces off. Tests that
// bind-mount files as that root skip, with the reason, where it is refused.

#include "Platform/Bounded.hpp"

#include <string>

// Empty when the namespace can be made; else why it cannot, for the skip message. Asked
// once per test program.
inline const std::string& userNamespaceRefusal() {
    static const std::string refusal = [] {
        Bounded::Result tried = Bounded::run("/usr/bin/unshare", {"--user", "--map-root-user", "--mount", "/bin/true"}, 60);
        if (tried.status == 0) return std::string();
        std::string why = tried.errors;
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        if (why.empty()) why = tried.timedOut ? "it did not finish" : "exit status " + std::to_string(tried.status);
        return "cannot make a user namespace here: " + why;
    }();
    return refusal;
}
