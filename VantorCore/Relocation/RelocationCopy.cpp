// Copying a folder with `cp -a -T` and making the copy durable before anything relies on
// it.

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/Bounded.hpp"
#include "Platform/TextFile.hpp"
#include "Platform/TreeRemover.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Relocation {

namespace {

// No deadline: a copy takes as long as the disk needs.
constexpr double noDeadline = 1e8;

}  // namespace

void copyTree(const std::string& source, const std::string& destination, const std::string& copier) {
    const Bounded::Result result = Bounded::run(copier, {"-a", "-T", "--", source, destination}, noDeadline);
    if (result.status != 0) {
        for (std::string_view line : TextFile::lines(result.errors)) {
            if (!TextFile::trimmed(line).empty()) throw Failure(Failure::Kind::copyFailed, std::string(TextFile::trimmed(line)));
        }
        throw Failure(Failure::Kind::copyFailed, "cp " + std::to_string(result.status));
    }
    const int fd = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw Failure(Failure::Kind::copyFailed, destination + ": " + TreeRemover::reason(errno));
    const int synced = ::syncfs(fd);
    const int code = errno;
    ::close(fd);
    if (synced != 0) throw Failure(Failure::Kind::copyFailed, destination + ": " + TreeRemover::reason(code));
}

}  // namespace Relocation
