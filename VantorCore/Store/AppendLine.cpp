/*
 * Appends a line in one write call, closing off the fragment when fewer bytes went out than asked.
 */
#include "VantorCore/Store/AppendLine.hpp"

#include <cerrno>

namespace VantorStore {

bool appendLine(int fd, std::string_view line, WriteCall write) {
    ssize_t n;
    do {
        n = write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    if (static_cast<size_t>(n) == line.size()) return true;
    // Zero bytes written leave no fragment to end.
    if (n > 0) {
        ssize_t ended;
        do {
            ended = write(fd, "\n", 1);
        } while (ended < 0 && errno == EINTR);
    }
    return false;
}

}  // namespace VantorStore
