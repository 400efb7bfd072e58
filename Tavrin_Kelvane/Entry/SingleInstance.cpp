#include "Tavrin_Kelvane/Entry/SingleInstance.hpp"

#include "Platform/Files.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pid is written in place: replacing the file would leave the lock on the old one.
void writeOwner(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;  // the lock still holds; a second copy then names no pid
    const std::string text = std::to_string(::getpid()) + "\n";
    ssize_t written;
    do {
        written = ::write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    ::close(fd);
}

std::optional<pid_t> ownerOf(const std::filesystem::path& lockFile) {
    std::optional<std::string> text = Files::readRegular(lockFile, 64);
    if (!text) return std::nullopt;
    pid_t pid = 0;
    const char* end = text->data() + text->size();
    auto [at, error] = std::from_chars(text->data(), end, pid);
    if (error != std::errc() || pid <= 0 || (at != end && *at != '\n')) return std::nullopt;
    return pid;
}

}  // namespace

std::variant<SingleInstance, SingleInstance::Taken> SingleInstance::take(const std::filesystem::path& lockFile) {
    std::optional<Files::FileLock> lock = Files::FileLock::tryAcquire(lockFile);
    if (!lock) return Taken{ownerOf(lockFile)};
    writeOwner(lockFile);
    return SingleInstance(std::move(*lock));
}

std::string SingleInstance::alreadyRunning(const Taken& taken) {
    if (!taken.holder) return "Tavrin Kelvane is already running.";
    return "Tavrin Kelvane is already running (pid " + std::to_string(*taken.holder) + ").";
}
