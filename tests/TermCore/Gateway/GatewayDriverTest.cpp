#include "TermCore/Gateway/GatewayPeers.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "TermCore/Host/Waiting.hpp"

#include "ProgramLines.hpp"

#include <nlohmann/json.hpp>

namespace gatewayDriverTest {
namespace {

using gatewayPeers::DeviceLink;
using gatewayPeers::SilentPeer;

std::size_t openDescriptors(pid_t pid) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

class GatewayDriverTest : public PushStoreTest {};

TEST_F(GatewayDriverTest, TwoHundredSilentPeersFromOneAddressLeaveRoomForAPairedDeviceAndGiveTheirDescriptorsBack) {
    Phone phone;
    pair({&phone});
    TestFolder scratch;
    const std::string socket = (scratch.path() / "term.sock").string();
    fakeHost::FakeHost host(socket, {});
    ProgramLines driver({GATEWAY_DRIVER, socket, "--listen", "127.0.0.1", "--registry", (scratch.path() / "registry").string(),
                         "--folder", remote.path().string()});
    std::optional<std::string> listening = driver.lineWith("\"listening\"");
    ASSERT_TRUE(listening);
    const auto port = nlohmann::json::parse(*listening).at("port").get<std::uint16_t>();
    // What the gateway makes at its first link (answer workers and their queues) stays: a
    // paired device's link comes and goes before the count that must come back is taken.
    {
        DeviceLink warm(phone, DeviceLink::tcp(port));
        ASSERT_TRUE(warm.waitReady());
    }
    const std::size_t before = openDescriptors(driver.pid());

    std::vector<std::unique_ptr<SilentPeer>> silent;
    for (int i = 0; i < 200; ++i) silent.push_back(std::make_unique<SilentPeer>("127.0.0.3", port));
    {
        DeviceLink link(phone, DeviceLink::tcp(port));
        EXPECT_TRUE(link.waitReady());
        // The default deadline of 15 s closes every silent peer.
        for (auto& peer : silent) EXPECT_TRUE(peer->closedBy(std::chrono::seconds(40)));
    }
    silent.clear();
    EXPECT_TRUE(waitFor([&] { return openDescriptors(driver.pid()) <= before; }, 30))
        << openDescriptors(driver.pid()) << " open, " << before << " before";
    driver.write("stop\n");
    EXPECT_EQ(driver.wait(), 0);
}

}  // namespace
}  // namespace gatewayDriverTest
