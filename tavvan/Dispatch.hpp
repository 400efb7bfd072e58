#pragma once
// The tool's entry: help test, command word, dispatch.

namespace tavvan {

// Runs the command the arguments name and returns the process's exit status.
int run(int argc, char** argv);

}  // namespace tavvan
