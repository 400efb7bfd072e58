// A link's thread may still be winding down, sealing or letting go of its crypto state,
// while the program's exit handlers run: the crypto library's state must outlive them.
// A handler registered before the library was loaded runs after every handler registered
// since, the library's own included, and uses it there.

#include "Platform/Crypto.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void drawAfterTheOthers() {
    try {
        ::_exit(Crypto::randomBytes(32).size() == 32 ? 0 : 3);
    } catch (const Crypto::CryptoError&) {
        ::_exit(4);
    }
}

}  // namespace

TEST(CryptoAtExit, TheLibraryStillWorksAfterTheOtherExitHandlers) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atexit(drawAfterTheOthers);
        (void)Crypto::randomBytes(32);
        std::exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
}
