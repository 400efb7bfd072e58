#pragma once
// Large processes for benchmarks whose cost grows with the memory of the processes they
// look at: each child holds 1 GiB of its own, touched page by page in small pages, as a
// compiler or a browser holds its heap. So such a figure does not depend on what else
// runs on the machine.
//
// A child keeps working the way a busy program does, at next to no CPU: every half
// second it touches one more page of a spare 4 MiB beyond its gigabyte, and lets the
// spare go when it is full, so its resident size moves from one look to the next. It
// ends with this process, however this process ends: killed and waited for by the
// destructor, and by the kernel (the parent-death signal) when this process dies first.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class LargeProcesses {
public:
    static constexpr std::size_t gibibyte = std::size_t{1} << 30;

    // `count` children of `bytes` each; every one is running with its memory touched when
    // the constructor returns. Those that could not be made are left out, and so are
    // those for which the machine has not `bytes` and 4 GiB more available: the machine
    // is shared, and its other work keeps room.
    explicit LargeProcesses(int count, std::size_t bytes = gibibyte) {
        for (int i = 0; i < count; ++i) {
            if (availableBytes() < bytes + 4 * gibibyte) break;
            int ready[2];
            if (::pipe2(ready, O_CLOEXEC) != 0) break;
            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(ready[0]);
                hold(parent, bytes, ready[1]);
            }
            ::close(ready[1]);
            if (pid < 0) {
                ::close(ready[0]);
                break;
            }
            pids_.push_back(pid);
            // The child writes one byte once its memory is touched; none when it failed.
            char byte = 0;
            ssize_t n;
            do n = ::read(ready[0], &byte, 1);
            while (n < 0 && errno == EINTR);
            ::close(ready[0]);
        }
    }
    ~LargeProcesses() {
        for (pid_t p : pids_) ::kill(p, SIGKILL);
        for (pid_t p : pids_) {
            while (::waitpid(p, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    LargeProcesses(const LargeProcesses&) = delete;
    LargeProcesses& operator=(const LargeProcesses&) = delete;

    const std::vector<pid_t>& pids() const { return pids_; }

    // MemAvailable of /proc/meminfo, in bytes; 0 when it cannot be read.
    static std::size_t availableBytes() {
        std::size_t kilobytes = 0;
        if (FILE* f = std::fopen("/proc/meminfo", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                if (std::sscanf(line, "MemAvailable: %zu kB", &kilobytes) == 1) break;
            }
            std::fclose(f);
        }
        return kilobytes * 1024;
    }

private:
    // The child's whole life; only calls that are safe after fork in a threaded process.
    [[noreturn]] static void hold(pid_t parent, std::size_t bytes, int ready) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);  // the parent ended before the signal was set
        constexpr std::size_t page = 4096, spare = std::size_t{4} << 20;
        void* memory = ::mmap(nullptr, bytes + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) ::_exit(1);
        char* heap = static_cast<char*>(memory);
        // Small pages, so the kernel keeps one entry per page, as for a heap that grew by
        // many small allocations.
        ::madvise(heap, bytes + spare, MADV_NOHUGEPAGE);
        for (std::size_t at = 0; at < bytes; at += page) heap[at] = static_cast<char>(at / page);
        const char byte = 1;
        if (::write(ready, &byte, 1) != 1) ::_exit(1);
        ::close(ready);
        char* extra = heap + bytes;
        for (std::size_t next = 0;; next += page) {
            if (next == spare) {
                ::madvise(extra, spare, MADV_DONTNEED);
                next = 0;
            }
            extra[next] = 1;
            const timespec half{0, 500'000'000};
            ::nanosleep(&half, nullptr);
        }
    }

    std::vector<pid_t> pids_;
};
