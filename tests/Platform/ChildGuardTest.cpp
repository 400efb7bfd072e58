// The tests' guard of a started child: a test that stops at a failed assertion must leave
// no child behind holding its output open.
#include "ChildProcess.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <vector>

namespace childGuardTest {

TEST(ChildGuard, EndsTheChildsWhenTheirScopeIsLeftEarly) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    // As a test that returns at a failed assertion while its children run on.
    auto stopsEarly = [&] {
        ChildGuard one = startChild([&] {
            for (;;) ::pause();
            return 0;
        });
        std::vector<ChildGuard> more;
        more.emplace_back(startChild([&] {
            for (;;) ::pause();
            return 0;
        }));
        ChildGuard moved = std::move(more.back());
        return one.pid() > 0 && moved.pid() > 0;
    };
    EXPECT_TRUE(stopsEarly());
    ::close(output[1]);
    // The output ends once no child holds its write end any more.
    pollfd ended{output[0], POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 60000), 1);
    char byte = 0;
    EXPECT_EQ(::read(output[0], &byte, 1), 0);
    ::close(output[0]);

    // A child already waited for is left alone.
    ChildGuard done = startChild([] { return 3; });
    EXPECT_EQ(waitChild(done), 3);
}

}  // namespace childGuardTest
