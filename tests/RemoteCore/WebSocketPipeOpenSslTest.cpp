// OpenSSL as a program holding the WebSocket pipe loads it: not at its start, nor for a
// plain pipe, but when the first pipe over TLS is set up; on a machine without libssl that
// pipe closes with the loader's text. Each case runs in this test program started anew, where
// nothing has loaded OpenSSL before it.

#include "RemoteCore/WebSocketPipe.hpp"

#include "ChildProcess.hpp"
#include "LinkRecorder.hpp"
#include "PreparedExec.hpp"
#include "ScriptPeer.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>

namespace webSocketPipeOpenSslTest {
namespace {

using namespace Remote;

constexpr const char* inside = "TAVRIN_TEST_OPENSSL_INSIDE";

// Whether this process maps a file named `library`.
bool maps(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/" + library) != std::string::npos) return true;
    return false;
}

// How a pipe over TLS to 127.0.0.1 closes, on a port where nothing answers.
std::optional<std::string> closeOnRefusal() {
    const int unlistened = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Bound but not listening: a connection is refused, and no other program takes the port.
    EXPECT_EQ(::bind(unlistened, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::getsockname(unlistened, reinterpret_cast<sockaddr*>(&address), &size), 0);
    PipeRecorder seen;
    {
        WebSocketPipe pipe("wss://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
        pipe.start(LinkQueue::make("openssl-test"), seen.onReady(), seen.onMessage(), seen.onClose());
        EXPECT_TRUE(seen.waitUntil([&] { return !seen.closes.empty(); }, std::chrono::seconds(30)));
    }
    ::close(unlistened);
    std::lock_guard lock(seen.mutex);
    return seen.closes.empty() ? std::optional<std::string>("(no close)") : seen.closes.front();
}

// Whether a plain pipe through its upgrade carries a message to an echoing peer and back.
bool echoesOverAPlainPipe() {
    ScriptPeer peer("ws_peer.py", {"echo"});
    PipeRecorder seen;
    WebSocketPipe pipe("ws://127.0.0.1:" + std::to_string(peer.port()) + "/");
    pipe.start(LinkQueue::make("openssl-test"), seen.onReady(), seen.onMessage(), seen.onClose());
    pipe.send("plain");
    seen.waitUntil([&] { return !seen.messages.empty() || !seen.closes.empty(); }, std::chrono::seconds(30));
    std::lock_guard lock(seen.mutex);
    return seen.messages == std::vector<std::string>{"plain"};
}

// Runs this program's test `test` in a new process with `env` on top of this one's; its
// exit status, and its output when it failed.
std::pair<int, std::string> runAnew(const std::string& test, std::map<std::string, std::string> env) {
    TestFolder folder;
    const std::string output = (folder / "output").string();
    env[inside] = "1";
    env["GTEST_TOTAL_SHARDS"] = "1";
    env["GTEST_SHARD_INDEX"] = "0";
    const PreparedExec run(std::filesystem::read_symlink("/proc/self/exe").string(), {"--gtest_filter=" + test}, env);
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        run.exec();
    }
    ::close(fd);
    const int status = waitChild(pid);
    std::ifstream written(output);
    return {status, std::string(std::istreambuf_iterator<char>(written), {})};
}

TEST(WebSocketPipeOpenSsl, IsMappedOnlyOnceAPipeOverTlsIsSetUp) {
    if (!std::getenv(inside)) {
        const auto [status, output] = runAnew("WebSocketPipeOpenSsl.IsMappedOnlyOnceAPipeOverTlsIsSetUp", {});
        EXPECT_EQ(status, 0) << output;
        return;
    }
    EXPECT_FALSE(maps("libssl.so.3")) << "at the start";
    EXPECT_FALSE(maps("libcrypto.so.3")) << "at the start";
    EXPECT_TRUE(echoesOverAPlainPipe());
    EXPECT_FALSE(maps("libssl.so.3")) << "after a plain pipe";
    EXPECT_NE(closeOnRefusal(), std::nullopt);
    EXPECT_TRUE(maps("libssl.so.3")) << "after a pipe over TLS";
    EXPECT_TRUE(maps("libcrypto.so.3")) << "after a pipe over TLS";
}

TEST(WebSocketPipeOpenSsl, WithoutTheLibraryAPipeOverTlsClosesWithTheLoadersText) {
    if (!std::getenv(inside)) {
        // The loader finds this unreadable libssl.so.3 before the system's.
        TestFolder broken;
        std::ofstream(broken / "libssl.so.3").flush();
        const auto [status, output] = runAnew("WebSocketPipeOpenSsl.WithoutTheLibraryAPipeOverTlsClosesWithTheLoadersText",
                                              {{"LD_LIBRARY_PATH", broken.path().string()}});
        EXPECT_EQ(status, 0) << output;
        return;
    }
    const std::optional<std::string> reason = closeOnRefusal();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->rfind("libssl.so.3 could not be loaded: ", 0), 0U) << *reason;
    EXPECT_FALSE(maps("libssl.so.3"));
}

}  // namespace
}  // namespace webSocketPipeOpenSslTest
