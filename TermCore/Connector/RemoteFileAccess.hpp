#pragma once
// What the file tools share: a checked path opened beneath its allowed folder, the
// refusals of what changed meanwhile, names written for the assistant and sizes in text.

#include "Platform/BeneathFiles.hpp"
#include "TermCore/Connector/RemoteFiles.hpp"

#include <functional>
#include <string>
#include <sys/stat.h>

namespace RemoteFileAccess {

using BeneathFiles::Descriptor;

// A checked path with its allowed folder open (O_PATH), no link on the way to it.
struct Opened {
    RemotePaths::Place place;
    std::string given;
    Descriptor folder;
};

// Checks `given` and opens its allowed folder. Throws RemotePaths::Refusal.
Opened open(const RemotePaths& paths, const std::string& given);
// The same for a change of `given` (RemotePaths::resolveForChange).
Opened openForChange(const RemotePaths& paths, const std::string& given,
                     RemotePaths::Change change = RemotePaths::Change::path);

// The item at `rest` (a path below the folder, "" for the folder) opened with `flags`.
// A link on the way or one that leads out is refused as outside; other errors give
// nothing with errno set.
Descriptor item(const Opened& at, const std::string& rest, int flags);

// The folder holding the last component of `rest` (the allowed folder for a single
// component), opened O_PATH; nothing with errno set when it is missing.
Descriptor parentOf(const Opened& at, const std::string& rest);

// The last component of `rest`.
std::string lastName(const std::string& rest);

// Throws the refusal of the descriptor's item when it is denied: its path as the kernel has
// it now, and for a file with other names those names' places.
void checkDenied(const RemotePaths& paths, const Descriptor& fd, const std::string& given);
// Throws the refusal of a change of `name` in the folder `parent` ("" for the folder
// itself), its path as the kernel has it now, when the paths refuse it
// (RemotePaths::changeRefusal; `program` tells whether the item changed is or brings a
// program).
void checkChangeable(const RemotePaths& paths, const Descriptor& parent, const std::string& name,
                     const std::string& given, RemotePaths::Change change = RemotePaths::Change::path,
                     const std::function<bool()>& program = {});

// True when the item `name` in `folder` is a program or holds one: a regular file with an
// execute bit, a link to one, or a folder with one at any depth. A folder with more than
// RemoteFiles::entryLimit entries counts as holding one: what was not looked at is not known.
bool holdsProgram(int folder, const std::string& name);
// True when `mode` has an execute bit.
bool executable(mode_t mode);

// The system's text for errno `code` about `given`.
[[noreturn]] void fail(const std::string& given, int code);

// A name with its control characters written out (\n, \t, \xNN) and bad UTF-8 replaced.
std::string shownName(const std::string& name);

// A size as a file manager writes it (powers of 1,000).
std::string sizeText(std::uint64_t bytes);

// Letters A-Z as a-z.
std::string asciiLowered(std::string text);
// The number of code points of UTF-8 text, and its first `count` of them.
std::size_t codePoints(std::string_view text);
std::string firstCodePoints(std::string_view text, std::size_t count);

// The mode a new file gets: 0666 less this process's umask.
mode_t newFileMode();

}  // namespace RemoteFileAccess
