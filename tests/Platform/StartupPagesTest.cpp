/*
 * Checks that StartupPages::release() drops the program's resident code pages without harming
 * anything the program still needs. The first test reads its own code mapping into memory,
 * compares the mapping's resident size before and after the release, then uses code, virtual
 * calls, constant pointers and written data again. The second runs the release in a traced child
 * process, where it must do nothing.
 */
#include "Platform/StartupPages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The resident size of the mapping that holds `address`, from /proc/self/smaps; -1 when
// no mapping holds it.
long residentKiB(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        // A mapping's first line has its first colon after a space, in the device number, as in
        // "5500-5600 r-xp 00000000 08:01"; in a field line such as "Rss:  12 kB" the colon comes
        // first.
        if (head >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
    }
    return -1;
}

// The mapping of `address` read from end to end, so that every page of it is resident.
void touchMapping(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream(line) >> std::hex >> begin >> dash >> end;
        if (begin <= at && at < end) {
            // volatile keeps the compiler from dropping reads whose sum nobody uses.
            volatile unsigned char sum = 0;
            for (std::uintptr_t page = begin; page < end; page += 4096) sum = sum + *reinterpret_cast<const unsigned char*>(page);
            return;
        }
    }
}

// A virtual call goes through a table of function addresses, and `words` below holds addresses
// too. In a position-independent program the loader fills these in at start, so losing those pages
// would break both uses.
struct Shape {
    virtual ~Shape() = default;
    virtual int corners() const = 0;
};
struct Square : Shape {
    int corners() const override { return 4; }
};

const char* const words[] = {"stays", "readable"};
int written = 0;

int codeHere() { return 7; }

}  // namespace

TEST(StartupPages, CleanCodePagesLeaveAndWrittenDataStays) {
    // Changed from its initial 0 before the release: were the page read afresh from the file, the
    // increment at the end would give 1 and not 42.
    written = 41;
    std::unique_ptr<Shape> shape = std::make_unique<Square>();
    const void* code = reinterpret_cast<const void*>(&codeHere);
    // Without this, few pages might be resident, and the comparison with half of `before` would
    // say little.
    touchMapping(code);
    const long before = residentKiB(code);
    ASSERT_GT(before, 256) << "the test program's code should be larger than this";

    const StartupPages::Released released = StartupPages::release();

    EXPECT_GT(released.segments, 0u);
    EXPECT_GT(released.bytes, 0u);
    const long after = residentKiB(code);
    // Not zero, because the code that runs after the release brings its own pages back.
    EXPECT_LT(after, before / 2) << "before " << before << " KiB, after " << after << " KiB";
    // The code comes back as it runs; what the loader and the program wrote is untouched.
    EXPECT_EQ(codeHere(), 7);
    EXPECT_EQ(shape->corners(), 4);
    EXPECT_EQ(std::string(words[0]) + " " + words[1], "stays readable");
    EXPECT_EQ(++written, 42);
}

TEST(StartupPages, NothingIsReleasedUnderADebugger) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A child process, since a process cannot undo PTRACE_TRACEME for itself. It answers by exit
    // code: 0 when nothing was released, 1 when something was, 2 when tracing was refused.
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
        ::_exit(StartupPages::release().segments == 0 ? 0 : 1);
    }
    int status = 0;
    // A traced child stops at signals it receives; each is passed on so that the child runs to its
    // end as it would untraced.
    while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status))
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(WSTOPSIG(status))));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this machine lets no process be traced";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "segments were released while a tracer was attached";
}
