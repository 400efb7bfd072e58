/*
 * Derives the host's file locations from the product's data folder and builds the version strings
 * from two macros, which fall back to "?" when the build does not define them.
 */
#include "TermCore/Host/TermPaths.hpp"

#include "Platform/Paths.hpp"

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "?"
#endif
#ifndef TAVRIN_BUILD
#define TAVRIN_BUILD "?"
#endif

namespace Term::TermPaths {

std::filesystem::path supportFolder() { return Paths::productData(); }

std::string socketPath() { return (supportFolder() / "term.sock").string(); }

std::filesystem::path lockPath(const std::string& socketPath) { return socketPath + ".lock"; }

std::string appVersion() { return std::string(TAVRIN_VERSION) + " (" + TAVRIN_BUILD + ")"; }

std::string shortVersion() { return TAVRIN_VERSION; }

}  // namespace Term::TermPaths
