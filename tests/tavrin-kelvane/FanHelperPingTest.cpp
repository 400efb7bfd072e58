// `tavrin-kelvane --fan-helper-ping` against a helper of the test's own: the built
// application is the one program the helper serves.

#include "helper/HelperChild.hpp"

#include "Platform/Bounded.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <gtest/gtest.h>

namespace fanHelperPingTest {
namespace {

// The child gets the environment built here in place of the test's own, so a variable it needs has
// to be named below; the 30 s limit outlasts the 5 s after which the flag itself gives up.
Bounded::Result ping(const std::filesystem::path& socket) {
    Bounded::Options options;
    std::vector<std::string> environment{"TAVRIN_FAN_HELPER_SOCKET=" + socket.string(), "QT_QPA_PLATFORM=offscreen"};
    // A variable that is unset here is left out, not passed on as empty.
    for (const char* name : {"PATH", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TAVVAN_STORE_DIR"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    options.environment = environment;
    return Bounded::run(TAVRIN_KELVANE_BINARY, {"--fan-helper-ping"}, 30, options);
}

TEST(FanHelperPing, PrintsTheStatusOrSaysWhyNot) {
    if (::geteuid() != 0) GTEST_SKIP() << "the helper's socket must be root's";
    HelperChild h;
    h.start(std::filesystem::canonical(TAVRIN_KELVANE_BINARY).string(), "0");
    Bounded::Result answered = ping(h.socket);
    EXPECT_EQ(answered.status, 0) << answered.errors;
    EXPECT_TRUE(FanHelperIDs::isCurrent(answered.output)) << answered.output;
    EXPECT_NE(answered.output.find(R"("max":5700,"min":1200,"rpm":1200)"), std::string::npos) << answered.output;

    ::kill(h.pid, SIGSTOP);
    // The stopped helper still holds its socket open, so the ping meets silence, told by status 2,
    // where a helper that is gone gives 1.
    Bounded::Result silent = ping(h.socket);
    // These checks are EXPECTs, so a failure still reaches the SIGCONT below, without which the
    // helper could not act on a request to end.
    EXPECT_EQ(silent.status, 2);
    EXPECT_EQ(silent.output, "error: no answer in 5 s\n");
    ::kill(h.pid, SIGCONT);

    EXPECT_EQ(h.stop(), 0);
    Bounded::Result gone = ping(h.socket);
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.output.rfind("error: ", 0), 0u) << gone.output;
}

}  // namespace
}  // namespace fanHelperPingTest
