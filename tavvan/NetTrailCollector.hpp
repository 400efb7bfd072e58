#pragma once
// `tavvan nettrail` without "--replay": the network trail's collector. Tavrin Kelvane starts
// it as its direct child, with commands on a pipe to its standard input and messages read
// from a pipe on its standard output, while the owner has the trail on. It records which
// AI session reached which network owner into the day book, keeps the health record the
// application shows, and runs until its input ends (a final save, status 0) or SIGTERM (a
// final save, then death by that signal).
//
// Exit statuses: 5 when its parent is not the application; 3 when the kernel's socket
// table cannot be read; 4 when the flow source does not start.

#include "tavvan/CommandLine.hpp"

namespace tavvan {

[[noreturn]] void runNetTrailCollector(const CommandLine& line);

}  // namespace tavvan
