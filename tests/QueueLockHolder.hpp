#pragma once
// Another process that holds the queue's lock for a while: a forked child takes the
// exclusive lock on the file, says so, sleeps and ends. Used by the tests and the
// benchmarks of what waits for that lock.

#include <fcntl.h>
#include <filesystem>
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
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            if (::write(ready[1], "x", 1) != 1) ::_exit(1);
            ::sleep(seconds);
            ::_exit(0);
        }
        char byte = 0;
        if (pid_ > 0 && ::read(ready[0], &byte, 1) != 1) pid_ = -1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~QueueLockHolder() {
        if (pid_ > 0 && !ended_) ::waitpid(pid_, nullptr, 0);
    }
    QueueLockHolder(const QueueLockHolder&) = delete;
    QueueLockHolder& operator=(const QueueLockHolder&) = delete;

    pid_t pid() const { return pid_; }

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
    bool ended_ = false;
};
