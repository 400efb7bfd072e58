#include "RemoteCore/LinkLog.hpp"

#include <string>
#include <unistd.h>

namespace Remote {

void linkLog(std::string_view line) {
    std::string text = "tavrin link: ";
    text.append(line);
    text += '\n';
    // One write, so lines of several threads do not interleave.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace Remote
