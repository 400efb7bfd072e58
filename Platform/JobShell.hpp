#pragma once

#include <filesystem>
#include <string>

// The shell that runs a job's or a command's line: zsh where it is installed, bash where it is
// not, and sh on a system with neither.
namespace JobShell {

// The first of /bin/zsh, /bin/bash and /bin/sh that `root` holds as an executable; /bin/sh when
// none is.
std::string path(const std::filesystem::path& root = "/");

}  // namespace JobShell
