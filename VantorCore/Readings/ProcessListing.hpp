#pragma once
// The process table as text, one process a line, for the callers that look for programs
// by what their lines hold: what `ps` would list, read from the proc file system (a pass
// over /proc costs a fraction of a `ps` run). Line feeds inside a line become blanks, so
// every process stays one line; the texts are as the kernel keeps them (the caller makes
// them valid UTF-8).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ProcessListing {

// Every process that has a command line (kernel threads and zombies have none): its
// command name (the kernel keeps at most 15 bytes of it), a blank, and its arguments
// joined by blanks, as `ps -axo comm=,args=` lists them. None when the root lists no
// process.
std::optional<std::string> commands(const std::filesystem::path& procRoot);

// The processes of the effective user `uid`: the pid, a blank and the program, which is
// the path of the executable followed, when it differs, by a blank and the name the
// process was started under (its first argument); the command name when neither can be
// read. The names stand in full: a program named longer than the kernel's 15-byte command
// name is found by its name. No further arguments, so a process that merely names a
// program (an editor, a log reader) is not taken for it. None when the root lists no
// process.
std::optional<std::string> programs(const std::filesystem::path& procRoot, std::uint32_t uid);

}  // namespace ProcessListing
