/*
 * Runs PushNotifier::send with callbacks in place of the real surroundings: one says whether
 * remote access is on, one gives the registrations, and one receives each message. A send asks for
 * the switch, filters the devices, builds the text in each device's language and hands it on with
 * the collapse key. The Notifier struct records what arrives, and counters in the builder show
 * that no text is made when nobody would get it. The last test leaves two callbacks empty and
 * points RemoteIdentity at an empty folder instead.
 */
#include "LinkCore/PushNotifier.hpp"

#include "TestFolder.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pushNotifierTest {
namespace {

// A registration that names only a language and the two switches these pushes read.
inline RemotePushRegistration device(std::string language, std::optional<bool> queue,
                                     std::optional<bool> quillo = std::nullopt) {
    RemotePushRegistration r;
    r.language = std::move(language);
    r.queue = queue;
    r.quillo = quillo;
    return r;
}

struct Delivered {
    std::string device;  // the registration's language text
    PushMessage message;
    std::optional<std::string> collapseKey;
    bool operator==(const Delivered&) const = default;
};

// gtest prints the deliveries with this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Delivered& d) {
    return out << d.device << ": " << d.message.kind << " / " << d.message.title << " / " << d.message.body;
}

// A notifier over a remote folder of the test's own and the given devices; what it
// hands on is recorded.
struct Notifier {
    TestFolder remote;
    std::vector<RemotePushRegistration> devices;
    std::vector<Delivered> delivered;
    // The callbacks capture this and read the members at the time of the call, so a test may fill
    // devices after construction, but a Notifier must not be copied or moved.
    PushNotifier notifier{{[this] { return RemoteIdentity::isEnabled(remote.path()); }, [this] { return devices; },
                           [this](const RemotePushRegistration& device, const PushMessage& message,
                                  const std::optional<std::string>& collapse) {
                               delivered.push_back({device.language, message, collapse});
                           }}};

    // Remote access counts as on when the file "enabled" is there; its content is empty.
    void switchOn() { ASSERT_TRUE(Files::writeAtomically(remote / "enabled", "")); }
};

// The kind is left empty because send has to fill in its own, and the title names the language the
// builder was asked for.
PushMessage greeting(AppLanguage language) {
    return {"", std::string(Language::rawValue(language)), Language::text(language, "hello", "привет", "שלום"), {}, {}};
}

// An unset switch counts as yes; only an explicit false keeps the device out.
bool wantsQueue(const RemotePushRegistration& device) { return device.queue.value_or(true); }

TEST(PushNotifier, WhileRemoteAccessIsOffNothingIsBuiltOrSent) {
    Notifier n;
    n.devices = {device("en", true), device("ru", std::nullopt)};
    int built = 0, done = 0;
    n.notifier.send("queue", std::nullopt, wantsQueue, [&](AppLanguage l) { ++built; return greeting(l); },
                    [&] { ++done; });
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(n.delivered.empty());
    // The completion still runs, exactly once, so a caller waiting for it is not left hanging.
    EXPECT_EQ(done, 1);
}

TEST(PushNotifier, EachDeviceThatPassesTheFilterGetsTheMessageInItsLanguage) {
    Notifier n;
    n.switchOn();
    n.devices = {device("ru", std::nullopt), device("he", true), device("en", false), device("fr", true),
                 device("", std::nullopt)};
    n.notifier.send("queue", std::string("q1"), wantsQueue, greeting);
    // The order is that of the devices. "en" is missing because its queue switch is false, while
    // "fr" and the empty language get the English text.
    const std::vector<Delivered> expected = {
        {"ru", {"queue", "ru", "привет", {}, {}}, "q1"},
        {"he", {"queue", "he", "שלום", {}, {}}, "q1"},
        {"fr", {"queue", "en", "hello", {}, {}}, "q1"},
        {"", {"queue", "en", "hello", {}, {}}, "q1"},
    };
    EXPECT_EQ(n.delivered, expected);
}

TEST(PushNotifier, WithRemoteAccessOnButNoStoredRegistrationNothingIsBuilt) {
    TestFolder remote;
    RemoteIdentity::setFolderOverride(remote.path());
    // The destructor also runs when the ASSERT below leaves the test early, so the override cannot
    // leak into later tests.
    struct Back {
        ~Back() { RemoteIdentity::setFolderOverride(std::nullopt); }
    } back;
    ASSERT_TRUE(Files::writeAtomically(remote / "enabled", ""));
    int built = 0;
    // No device list, delivery callback or filter is given, so only registrations stored in the
    // overridden folder could cause a build, and it holds none.
    PushNotifier({[&] { return RemoteIdentity::isEnabled(remote.path()); }, {}, {}})
        .send("queue", std::nullopt, {}, [&](AppLanguage l) { ++built; return greeting(l); });
    EXPECT_EQ(built, 0);
}

}  // namespace
}  // namespace pushNotifierTest
