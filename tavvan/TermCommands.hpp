#pragma once
// The parts of `tavvan term` that its sub-commands share.

#include "RemoteCore/HostProtocol/TermMessage.hpp"

#include <string>
#include <vector>

namespace tavvan {

// `term external ...` (the words after "term"): the panes of tmux, listed, read or typed
// into.
int termExternalCommand(const std::vector<std::string>& words);

// `term quillo ...`: the outside multiplexer's terminals, its agents, a new terminal, or
// ending one this system started. `arguments` are the whole command line, `words` those
// after "term".
int termQuilloCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& words);

// The text `term send` types: the words without "--no-return", joined with single
// blanks, and a carriage return unless `noReturn`.
std::string typedText(const std::vector<std::string>& words, bool noReturn);

// One line of `term list`.
std::string sessionLine(const Term::TermSessionInfo& session);

// A folder named on the command line as an absolute path, so the host (which runs in a
// folder of its own) opens the folder the caller meant; unchanged when the current folder
// cannot be read.
std::string absoluteFolder(const std::string& folder);

}  // namespace tavvan
