#pragma once
// Another process that holds the queue's lock for a while: a forked child takes the
// exclusive lock on the file, says so, and ends after `seconds` or as soon as it is
// released, whichever comes first. Used by the tests and the benchmarks of what waits
// for that lock.

#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class QueueLockHolder {
public:
    // Returns once the child holds the lock on `lock` (pid() is -1 when it could not).
    QueueLockHolder(const std::filesystem::path& lock, unsigned seconds) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        int release[2];
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(release[1]);
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            if (::write(ready[1], "x", 1) != 1) ::_exit(1);
            // The release closes the other end: the read end then reads as ended.
            pollfd released{release[0], POLLIN, 0};
            ::poll(&released, 1, static_cast<int>(seconds) * 1000);
            ::_exit(0);
        }
        ::close(release[0]);
        release_ = release[1];
        char byte = 0;
        if (pid_ > 0 && ::read(ready[0], &byte, 1) != 1) pid_ = -1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~QueueLockHolder() {
        letGo();
        if (pid_ > 0 && !ended_) ::waitpid(pid_, nullptr, 0);
    }
    QueueLockHolder(const QueueLockHolder&) = delete;
    QueueLockHolder& operator=(const QueueLockHolder&) = delete;

    pid_t pid() const { return pid_; }

    // Tells the child to let go now.
    void letGo() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
    }

    // Whether the child has let go and ended (without waiting); its status in `status`.
    bool ended(int* status = nullptr) {
        if (pid_ <= 0 || ended_) return true;
        int s = 0;
        if (::waitpid(pid_, &s, WNOHANG) != pid_) return false;
        ended_ = true;
        if (status) *status = s;
        return true;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ended_ = false;
};
