#pragma once
// The name of the folder Claude Code keeps a working folder's transcripts in: the folder
// with its links resolved, each character that is not an ASCII letter or digit made "-".
// The live-session scanner finds transcripts by it, and the host's notices match blocked
// multiplexer terminals to those sessions by it.

#include <string>

std::string projectFolderName(const std::string& folder);
