/*
 * Decides whether a path may be touched by comparing its standardized text with the resolved home
 * folder and with its own resolved form. homeFolder is the base for the other functions and reads
 * the home anew on each call.
 */
#include "VantorCore/Disk/CleanupSafePath.hpp"

#include "Platform/Paths.hpp"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace Cleanup {

namespace {

// Empty when realpath fails, for instance because nothing exists there; isSafe then answers false.
std::string resolvedOrEmpty(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

std::string standardized(const std::string& path) {
    std::string text = std::filesystem::path(expandHome(path)).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Counts UTF-8 characters by passing over continuation bytes, so "é" counts once although it takes
// two bytes.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const unsigned char byte : text)
        if ((byte & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::string homeFolder() {
    const std::string given = Paths::home().string();
    const std::string real = resolvedOrEmpty(given);
    return real.empty() ? given : real;
}

std::string expandHome(const std::string& path) {
    if (path == "~") return homeFolder();
    if (path.rfind("~/", 0) == 0) return homeFolder() + path.substr(1);
    return path;
}

std::string onResolvedHome(const std::string& path) {
    std::string given = Paths::home().string();
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    // Requiring the slash keeps "/home/me2/x" from matching the home "/home/me".
    if (path.size() > given.size() && path.compare(0, given.size(), given) == 0 && path[given.size()] == '/')
        return homeFolder() + path.substr(given.size());
    return path;
}

bool isSafe(const std::string& path) {
    const std::string home = homeFolder();
    if (home.empty() || home == "/") return false;
    const std::string standard = standardized(path);
    if (standard.rfind(home + "/", 0) != 0) return false;
    // With home "/home/me", "/home/me/a" is refused and "/home/me/ab" passes.
    if (characters(standard) <= characters(home) + 2) return false;
    return resolvedOrEmpty(standard) == standard;
}

}  // namespace Cleanup
