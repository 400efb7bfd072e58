#pragma once
// One line appended with a single write call. The write call is a parameter so tests
// can make it come back short.

#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace VantorStore {

using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t size);

// Writes `line` (ending in a line feed) with one call, retrying only when nothing was
// written because a signal came in. When the call comes back short, the fragment is
// ended with a line feed so it stays one bad line; the rest is never written later,
// since another writer's line may already follow it. True when the whole line went out.
bool appendLine(int fd, std::string_view line, WriteCall write = ::write);

}  // namespace VantorStore
