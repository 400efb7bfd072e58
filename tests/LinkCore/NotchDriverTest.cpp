// The notch gateway and the simulated phone as separate processes of the remote driver,
// with the fake relay between them and the announcement in a shared folder.

#include "FakeRelayProcess.hpp"
#include "ProgramLines.hpp"
#include "TestFolder.hpp"

#include "LinkCore/PushBox.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Discovery.hpp"
#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace notchDriverTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One run of the driver program, which is spoken to and answers in lines.
struct Driver : ProgramLines {
    explicit Driver(std::vector<std::string> args) : ProgramLines(with(std::move(args))) {}
    // Static, because it is called for the base class before the Driver itself exists.
    static std::vector<std::string> with(std::vector<std::string> args) {
        args.insert(args.begin(), REMOTE_DRIVER);
        return args;
    }
    // Looks for the event as plain text, so it relies on the driver writing its JSON without
    // spaces. No such line within the limit gives nullopt; a line that is not valid JSON gives a
    // discarded value and does not throw.
    std::optional<nlohmann::json> event(const std::string& name, std::chrono::milliseconds limit = 30s) {
        std::optional<std::string> l = lineWith("\"event\":\"" + name + "\"", limit);
        if (!l) return std::nullopt;
        return nlohmann::json::parse(*l, nullptr, false);
    }
};

TEST(NotchDriver, APhoneReachesTheGatewayThroughTheRelayRegistersAndOpensItsTestPush) {
    TestFolder mac, phone, registry;
    {
        Driver pair({"--folder", mac.path().string(), "pair"});
        ASSERT_TRUE(pair.line());
    }
    Driver pairing({"--folder", mac.path().string(), "pair"});
    std::optional<nlohmann::json> opened = pairing.event("pairing");
    ASSERT_TRUE(opened);
    // The simulated phone gets both values on its command line further down, in place of a scanned
    // code.
    const std::string code = opened->at("code"), key = opened->at("key");
    ASSERT_TRUE(Files::writeAtomically(mac / "enabled", ""));
    // Needs the pair runs above, which make the id; the optional is taken without a check.
    const std::string macID = *Files::read(mac / "mac-id");

    FakeRelayProcess relay({mac.path()});
    Driver notch({"--folder", mac.path().string(), "--registry", registry.path().string(), "--relay", relay.base,
                  "notch"});
    // Both waits are needed before the phone starts: the first says that the gateway is up, the
    // second that the relay has it.
    ASSERT_TRUE(notch.event("listening"));
    ASSERT_TRUE(relay.event("listen"));

    // The announcement, as another process finds it.
    std::mutex m;
    std::condition_variable changed;
    std::vector<Discovery::Service> found;
    // The callback can come from another thread, so the list is kept under the mutex. `browse` is
    // declared after the mutex and the list and so goes before them.
    auto browse = Discovery::folder(registry.path())->browse("_lintra._tcp", [&](std::vector<Discovery::Service> s) {
        std::lock_guard lock(m);
        found = std::move(s);
        changed.notify_all();
    });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return found.size() == 1; }));
        EXPECT_EQ(found[0].txt.at("id"), macID);
    }

    // The first --relay gives the relay's address, the second, after "device", the machine to
    // reach there and its key.
    Driver device({"--folder", phone.path().string(), "--relay", relay.base, "device", "--relay", macID, key, "--code",
                   code});
    std::optional<nlohmann::json> ready = device.event("ready");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->at("hello").at("macID"), macID);
    // Shows that the relay joined the two ends, so the phone did not find the gateway some other
    // way.
    EXPECT_TRUE(relay.event("bridged"));

    device.write(R"({"op":"vantor.status"})" "\n");
    std::optional<nlohmann::json> error = device.event("message");
    ASSERT_TRUE(error);
    // An unknown request gets an error and leaves the link open; the registration below goes over
    // the same one.
    EXPECT_EQ(error->at("message").at("error"), "unknown vantor.status");

    // Made here and not by the phone's process, so that the test can open the push later.
    const std::string pushKey = PushBox::newKey();
    nlohmann::json registration{{"token", "phone-token"}, {"key", Base64::encoded(pushKey)},
                                {"environment", "production"}, {"language", "ru"},
                                {"load", true}, {"disk", true}, {"commands", false}, {"commandMinutes", 0}};
    // The registration travels as a JSON text inside the message, hence the two dumps; its answer
    // needs a second parse for the same reason.
    device.write(nlohmann::json{{"op", "vantor.push.register"}, {"data", registration.dump()}}.dump() + "\n");
    std::optional<nlohmann::json> on = device.event("message");
    ASSERT_TRUE(on);
    nlohmann::json result = nlohmann::json::parse(on->at("message").at("data").get<std::string>());
    EXPECT_EQ(result.at("message"), "Notifications on");

    device.write(R"({"op":"vantor.push.test"})" "\n");
    std::optional<nlohmann::json> post = relay.event("post");
    ASSERT_TRUE(post);
    const std::string payload = nlohmann::json::parse(post->at("body").get<std::string>()).at("payload");
    // The relay saw only the sealed payload; opening it takes the key from the registration.
    Driver open({"open-box", Base64::encoded(pushKey), payload});
    std::optional<std::string> inside = open.line();
    ASSERT_TRUE(inside);
    nlohmann::json notice = nlohmann::json::parse(*inside);
    EXPECT_EQ(notice.at("title"), "Lintra");
    // rfind from position 0 tests the beginning only, since the machine's name follows. The text
    // is Russian because the phone registered with "ru".
    EXPECT_EQ(notice.at("body").get<std::string>().rfind("Проверка: уведомления от ", 0), 0u);
    std::optional<nlohmann::json> sent = device.event("message");
    ASSERT_TRUE(sent);
    EXPECT_EQ(nlohmann::json::parse(sent->at("message").at("data").get<std::string>()).at("ok"), true);

    Driver wrongKey({"open-box", Base64::encoded(PushBox::newKey()), payload});
    // The quotes belong to the answer: the driver prints a JSON string.
    EXPECT_EQ(wrongKey.line(), "\"nothing\"");
}

TEST(NotchDriver, OnAManualClockTheRelayIsTriedAgainAfterTwoThenFourSeconds) {
    TestFolder mac;
    ASSERT_TRUE(Files::writeAtomically(mac / "enabled", ""));
    {
        Driver pair({"--folder", mac.path().string(), "pair"});  // makes the id and token
        ASSERT_TRUE(pair.line());
    }
    FakeRelayProcess relay({mac.path()});
    // Given before the gateway starts, so that its very first attempt is refused too.
    ASSERT_TRUE(relay.command("refuse on"));
    TestFolder registry;
    Driver notch({"--folder", mac.path().string(), "--registry", registry.path().string(), "--relay", relay.base,
                  "notch", "--manual-clock"});
    ASSERT_TRUE(notch.event("listening"));
    // -1 stands for no answer or no planned attempt and matches none of the expected values.
    auto nextRelay = [&] {
        notch.write("next-relay\n");
        std::optional<nlohmann::json> next = notch.event("next-relay");
        return next && next->at("seconds").is_number() ? next->at("seconds").get<double>() : -1.0;
    };
    const struct {
        double advance;  // before the look
        double next;     // seconds from then to the next attempt
    } steps[] = {{0, 2}, {3, 4}, {3, 1}, {3, 8}};
    // The attempt at 0 s is refused and the next is due at 2 s. At 3 s it runs and the next is due
    // 4 s later, at 7 s. At 6 s that leaves 1 s. At 9 s it runs, is refused, and the wait becomes
    // 8 s.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.advance);
        if (step.advance > 0) {
            notch.write("advance " + std::to_string(step.advance) + "\n");
            ASSERT_TRUE(notch.event("clock"));
        }
        // The attempt of that step is refused, and the gateway has taken the refusal in.
        double next = -1;
        // The clock is manual but the refusal comes over a real connection, so the answer is asked
        // for again, up to 500 times with 10 ms between.
        for (int tries = 0; tries < 500 && next != step.next; ++tries) {
            next = nextRelay();
            if (next != step.next) std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(next, step.next);
    }
    notch.write("stop\n");
    EXPECT_EQ(notch.wait(), 0);
}

}  // namespace
}  // namespace notchDriverTest
