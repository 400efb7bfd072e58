// The internet guard's switches as paired phones get them: the monitor's own guard
// controller, the fake relay as the relay, phones paired and registered with push keys of
// their own, and each push opened by a peer written with Python's cryptography library.

#include "EventLoop.hpp"
#include "LinkCore/PushStoreFixture.hpp"
#include "ProgramLines.hpp"
#include "QuietMonitor.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace monitorNetGuardPushTest {
namespace {

std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// What the phone with this push key reads in a sealed payload; nothing when it does not open.
std::optional<nlohmann::json> opened(const std::string& pushKey, const std::string& payload) {
    ProgramLines python(
        {"python3", std::string(TAVRIN_FIXTURES) + "/sealed/sealed_box.py", "open", hex(pushKey), payload});
    std::optional<std::string> inside = python.line();
    if (!inside) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(*inside, nullptr, false);
    return j.is_object() ? std::optional(j) : std::nullopt;
}

NetGuardHistoryEntry entry(NetGuardEvent::Kind kind, std::string from, std::string to) {
    NetGuardHistoryEntry e;
    e.event.kind = kind;
    e.event.why = NetGuardResult::failed;
    e.event.date = Clock::now();
    e.fromName = std::move(from);
    e.toName = std::move(to);
    return e;
}

class MonitorNetGuardPush : public PushStoreTest {
protected:
    // The next post to the push address, its body decoded.
    std::optional<nlohmann::json> nextPush(FakeRelayProcess& relay) {
        while (std::optional<nlohmann::json> post = relay.event("post", std::chrono::seconds(30))) {
            if (!post->value("path", "").ends_with("/push")) continue;
            nlohmann::json body = nlohmann::json::parse(post->value("body", ""), nullptr, false);
            if (body.is_object()) return body;
        }
        return std::nullopt;
    }
};

TEST_F(MonitorNetGuardPush, ASwitchReachesThePhonesThatWantItSealedAndAManualChoiceIsNotPushed) {
    Phone russian, unset, refused;
    pair({&russian, &unset, &refused});
    // Internet pushes switched on, left unset, and switched off.
    RemotePushRegistration yes = russian.registration("tok-ru", "ru");
    yes.internet = true;
    PushNotifier::registerDevice(yes, russian.id());
    PushNotifier::registerDevice(unset.registration("tok-en", "en"), unset.id());
    RemotePushRegistration no = refused.registration("tok-off", "en");
    no.internet = false;
    PushNotifier::registerDevice(no, refused.id());
    FakeRelayProcess& r = relay();
    const std::string mac = RemoteIdentity::deviceName();

    Monitor monitor(quietMonitor());
    NetGuardController& guard = monitor.netGuard();
    // A manual choice goes before the failover: the first posts the relay sees are the failover's.
    guard.eventHappened(entry(NetGuardEvent::Kind::manual, "Office Wi-Fi", "Phone hotspot"));
    guard.eventHappened(entry(NetGuardEvent::Kind::failover, "Office Wi-Fi", "Phone hotspot"));

    std::map<std::string, nlohmann::json> got;  // by token
    for (int i = 0; i < 2; ++i) {
        std::optional<nlohmann::json> body = nextPush(r);
        ASSERT_TRUE(body) << "push " << i;
        EXPECT_EQ(body->value("kind", ""), "internet");
        const std::string token = body->value("device", "");
        const Phone* phone = token == "tok-ru" ? &russian : token == "tok-en" ? &unset : nullptr;
        ASSERT_NE(phone, nullptr) << token;
        std::optional<nlohmann::json> inside = opened(phone->pushKey, body->value("payload", ""));
        ASSERT_TRUE(inside) << token << ": the payload does not open under the phone's key";
        got[token] = *inside;
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got["tok-en"].value("kind", ""), "internet");
    EXPECT_EQ(got["tok-en"].value("title", ""), mac + " switched to a backup");
    EXPECT_EQ(got["tok-en"].value("body", ""), "Office Wi-Fi: no internet. Now on Phone hotspot.");
    EXPECT_EQ(got["tok-ru"].value("title", ""), mac + " перешёл на запасной");
    EXPECT_EQ(got["tok-ru"].value("body", ""), "«Office Wi-Fi»: нет интернета. Сейчас «Phone hotspot».");

    // The next event's pushes come next: nothing came between, none for the phone that said no.
    guard.eventHappened(entry(NetGuardEvent::Kind::restored, "", "Phone hotspot"));
    for (int i = 0; i < 2; ++i) {
        std::optional<nlohmann::json> body = nextPush(r);
        ASSERT_TRUE(body) << "push " << i;
        EXPECT_NE(body->value("device", ""), "tok-off");
        const Phone& phone = body->value("device", "") == "tok-ru" ? russian : unset;
        std::optional<nlohmann::json> inside = opened(phone.pushKey, body->value("payload", ""));
        ASSERT_TRUE(inside);
        EXPECT_NE(inside->value("title", "").find(mac), std::string::npos) << inside->dump();
        EXPECT_NE(inside->value("body", "").find("Phone hotspot"), std::string::npos) << inside->dump();
    }
    monitor.willTerminate();
}

}  // namespace
}  // namespace monitorNetGuardPushTest
