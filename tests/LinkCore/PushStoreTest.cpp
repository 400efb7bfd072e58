/*
 * Checks the registrations that PushNotifier keeps in push.json and the requests it makes from
 * them. Registering rewrites the file, entries() lists what belongs to paired devices, and
 * registrations() narrows that to devices with a token. A post turns these into one sealed request
 * per device and hands them to a transport, whose status answers can change the file again. One
 * test goes through the fake relay for real; others pass their own transport, which records the
 * requests and chooses when and what to answer.
 */
#include "PushStoreFixture.hpp"

#include "ChildProcess.hpp"
#include "LinkCore/NotchGateway.hpp"
#include "Platform/Files.hpp"

#include <nlohmann/json.hpp>

namespace pushStoreTest {
namespace {

// Reads the file itself, past the pairing filter of entries(), so entries of unpaired devices
// count too. A missing or undecodable file gives an empty list, which then fails the caller's size
// check.
std::vector<PushNotifier::Entry> fileEntries(const TestFolder& remote) {
    std::optional<std::string> bytes = Files::read(remote / "push.json");
    if (!bytes) return {};
    return Json::fromJson<std::vector<PushNotifier::Entry>>(*bytes, Json::Form::wire).value_or(
        std::vector<PushNotifier::Entry>{});
}

TEST_F(PushStoreTest, ARegistrationReplacesTheDevicesEntryKeepingWhatTheRulesKeep) {
    Phone a, b;
    pair({&a, &b});
    PushNotifier::registerDevice(a.registration("ta"), a.id());
    PushNotifier::registerDevice(b.registration("tb"), b.id());
    RemotePushRegistration live = a.registration("ta2");
    live.live = true;
    live.liveStart = "start-1";
    PushNotifier::registerDevice(live, a.id());
    ASSERT_EQ(PushNotifier::entries().size(), 2u);
    EXPECT_EQ(PushNotifier::entries()[0].first, b.id());  // a's new entry went to the end

    // Same key and environment: an empty token with notifications on keeps the stored one,
    // a live registration without a start token keeps the stored start token.
    RemotePushRegistration quiet = a.registration("");
    // Only the token text is empty here; key and environment are the same as before, which is what
    // lets the stored values carry over.
    quiet.notifications = true;
    quiet.live = true;
    PushNotifier::registerDevice(quiet, a.id());
    EXPECT_EQ(PushNotifier::entries()[1].second.token, "ta2");
    EXPECT_EQ(PushNotifier::entries()[1].second.liveStart, "start-1");

    // Another key keeps nothing; without a token or live activities the entry goes.
    Phone other;
    // Registered under a's id but with the other phone's key. The stored token is not carried
    // over, and notifications alone do not hold an entry, so a disappears and only b is left.
    RemotePushRegistration rekeyed = other.registration("");
    rekeyed.notifications = true;
    PushNotifier::registerDevice(rekeyed, a.id());
    ASSERT_EQ(PushNotifier::entries().size(), 1u);
    EXPECT_EQ(PushNotifier::registrations()[0].first, b.id());

    // An entry of a device no longer paired stays in the file but is not listed.
    pair({&a});
    // The file still holds b's entry, but only a is paired now, so nothing is listed.
    EXPECT_TRUE(PushNotifier::entries().empty());
    PushNotifier::registerDevice(a.registration("ta3"), a.id());
    // b's unlisted entry survives the rewrite next to a's new one: two in the file, one in the
    // list.
    EXPECT_EQ(fileEntries(remote).size(), 2u);
    EXPECT_EQ(PushNotifier::entries().size(), 1u);

    struct stat st {};
    ASSERT_EQ(::stat((remote / "push.json").c_str(), &st), 0);
    // The file holds tokens and push keys, so only its owner may read or write it. The mask
    // removes the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PushStoreTest, TwoProcessesRegisteringAtOnceLoseNothing) {
    // One key serves all 200 registrations, since only the device ids have to differ. Those ids
    // are made up and never paired, so the count at the end is taken from the file.
    Phone key;
    auto registerHundred = [&](const std::string& prefix) {
        // prefix is copied because it is a parameter of the outer lambda and is gone when the
        // child's function runs; key outlives both children and can stay a reference.
        return [&, prefix] {
            for (int i = 0; i < 100; ++i)
                PushNotifier::registerDevice(key.registration(prefix + std::to_string(i)), prefix + std::to_string(i));
            return 0;
        };
    };
    // Both children are started before either is waited for, so their writes overlap. Each
    // registration reads, changes and rewrites the whole file; without a lock across processes one
    // would overwrite the other's entries and fewer than 200 would remain.
    ChildGuard one = startChild(registerHundred("a"));
    ChildGuard two = startChild(registerHundred("b"));
    EXPECT_EQ(waitChild(one), 0);
    EXPECT_EQ(waitChild(two), 0);
    EXPECT_EQ(fileEntries(remote).size(), 200u);
}

TEST_F(PushStoreTest, AFileThatDoesNotDecodeIsSetAsideBeforeTheNextWrite) {
    Phone a;
    pair({&a});
    // The JSON breaks off in the middle of an object.
    ASSERT_TRUE(Files::writeAtomically(remote / "push.json", "[{\"device\":"));
    // Reading the broken file gives an empty list and no error.
    EXPECT_TRUE(PushNotifier::entries().empty());
    PushNotifier::registerDevice(a.registration("ta"), a.id());
    EXPECT_EQ(PushNotifier::entries().size(), 1u);
    bool kept = false;
    // The rest of the name after "push.json.bad-" is not known here, so the folder is searched by
    // prefix; rfind with position 0 matches only at the beginning. The old bytes have to be kept
    // unchanged.
    for (const auto& item : std::filesystem::directory_iterator(remote.path()))
        if (item.path().filename().string().rfind("push.json.bad-", 0) == 0)
            kept = Files::read(item.path()) == std::optional<std::string>("[{\"device\":");
    EXPECT_TRUE(kept);
}

TEST_F(PushStoreTest, APostGoesToTheRelaySealedForEachDeviceInItsLanguage) {
    Phone en, ru, unwilling;
    pair({&en, &ru, &unwilling});
    PushNotifier::registerDevice(en.registration("t-en", "en-GB"), en.id());
    PushNotifier::registerDevice(ru.registration("t-ru", "ru_RU"), ru.id());
    RemotePushRegistration no = unwilling.registration("t-no");
    no.power = false;
    PushNotifier::registerDevice(no, unwilling.id());
    // Starts the relay and moves the base to it, so it has to come before the post.
    FakeRelayProcess& r = relay();

    auto [accepted, failed] = postAndWait([](PushNotifier::Posted done) {
        // An unset power differs from false and passes, so en and ru are included without having
        // set it; only the explicit false of the third phone is filtered out.
        PushNotifier::post("power", std::nullopt, [](const RemotePushRegistration& d) { return d.power != false; },
                           [](AppLanguage l) {
                               return PushMessage{"power", "UPS", Language::text(l, "On battery", "От батареи"),
                                                  std::nullopt, std::nullopt};
                           },
                           std::move(done));
    });
    EXPECT_EQ(accepted, (PushNotifier::Tokens{"t-en", "t-ru"}));
    EXPECT_TRUE(failed.empty());
    // Keyed by token because the two posts may reach the relay in either order.
    std::map<std::string, std::string> bodies;  // token → opened body
    for (int i = 0; i < 2; ++i) {
        std::optional<nlohmann::json> post = r.event("post");
        ASSERT_TRUE(post);
        EXPECT_EQ(post->at("path"), "/api/vantor-relay/v1/" + RemoteIdentity::macID() + "/push");
        EXPECT_EQ(post->at("headers").at("Authorization"), "Bearer " + RemoteIdentity::relayToken());
        EXPECT_EQ(post->at("headers").at("Content-Type"), "application/json");
        nlohmann::json body = nlohmann::json::parse(post->at("body").get<std::string>());
        // The whole set of keys is compared, so a field that is added or lost shows up here. There
        // is no "app" because none is set.
        std::set<std::string> keys;
        for (auto& [k, v] : body.items()) keys.insert(k);
        EXPECT_EQ(keys, (std::set<std::string>{"device", "environment", "payload", "kind", "collapse"}));
        // The post gave no collapse key, and for this kind the kind itself takes its place.
        EXPECT_EQ(body.at("collapse"), "power");
        EXPECT_EQ(body.at("environment"), "production");
        const std::string token = body.at("device");
        // Each payload has to open with the push key of the phone its token belongs to, so a box
        // sealed for the wrong device fails below.
        const Phone& phone = token == "t-en" ? en : ru;
        std::optional<PushMessage> opened = PushBox::open(body.at("payload").get<std::string>(), phone.pushKey);
        ASSERT_TRUE(opened);
        bodies[token] = opened->body;
    }
    EXPECT_EQ(bodies, (std::map<std::string, std::string>{{"t-en", "On battery"}, {"t-ru", "От батареи"}}));
}

TEST_F(PushStoreTest, Answer410EmptiesALiveTokenOrDropsTheEntryOnlyWhileThatTokenIsStored) {
    Phone live, plain, moved;
    pair({&live, &plain, &moved});
    RemotePushRegistration l = live.registration("t-live");
    l.live = true;
    PushNotifier::registerDevice(l, live.id());
    PushNotifier::registerDevice(plain.registration("t-plain"), plain.id());
    PushNotifier::registerDevice(moved.registration("t-old"), moved.id());

    // Every answer is 410; the third device registers a new token while its post is out.
    std::vector<std::function<void(std::optional<long>)>> held;
    // This transport answers nothing yet. It keeps one function per request, each with its own
    // copies of answered and i, because they are called after the transport has returned.
    PushNotifier::Transport transport = [&](std::vector<PushNotifier::Request> requests,
                                            PushNotifier::Answered answered) {
        for (std::size_t i = 0; i < requests.size(); ++i)
            held.push_back([answered, i](std::optional<long> status) { answered(i, status); });
    };
    // Starts at a value the test does not expect, so a completion that never runs is not taken for
    // a count of 0.
    std::size_t count = 99;
    PushNotifier::sendCounted("quota", std::string("ignored"), {}, [](AppLanguage) { return PushMessage{}; },
                              [&](std::size_t n) { count = n; }, transport);
    ASSERT_EQ(held.size(), 3u);
    // From here the stored token is "t-new", while the held answer still concerns "t-old". Its 410
    // must therefore leave the entry alone.
    PushNotifier::registerDevice(moved.registration("t-new"), moved.id());
    for (auto& answer : held) answer(410);
    // A 410 is not an accepted push, so none of the three counts.
    EXPECT_EQ(count, 0u);

    std::vector<PushNotifier::Registration> left = PushNotifier::entries();
    // The plain entry is gone. The live one keeps its place with an emptied token because live
    // activities still need it, and the moved one went to the end when it registered again.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].first, live.id());
    EXPECT_EQ(left[0].second.token, "");
    EXPECT_EQ(left[1].second.token, "t-new");
    // The live entry has no token any more, so registrations() leaves it out although entries()
    // still has it.
    ASSERT_EQ(PushNotifier::registrations().size(), 1u);
}

TEST_F(PushStoreTest, NothingIsPostedWhileRemoteAccessIsOffAndUncollapsedKindsCarryNoCollapseKey) {
    Phone a;
    pair({&a});
    PushNotifier::registerDevice(a.registration("ta"), a.id());
    std::vector<std::string> bodies;
    // Answers 200 inside the call, so a post is finished when it returns and bodies can be read
    // without waiting.
    PushNotifier::Transport transport = [&](std::vector<PushNotifier::Request> requests,
                                            PushNotifier::Answered answered) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            bodies.push_back(requests[i].body);
            answered(i, 200);
        }
    };
    PushNotifier::post("quota", std::string("q"), {}, [](AppLanguage) { return PushMessage{}; }, {}, transport);
    PushNotifier::post("nettrail", std::string("trail-1"), {}, [](AppLanguage) { return PushMessage{}; }, {}, transport);
    ASSERT_EQ(bodies.size(), 2u);
    // The key "q" was given, yet the quota kind drops it; nettrail below passes its key on
    // unchanged.
    EXPECT_FALSE(nlohmann::json::parse(bodies[0]).contains("collapse"));
    EXPECT_EQ(nlohmann::json::parse(bodies[1]).at("collapse"), "trail-1");

    RemoteIdentity::setEnabled(false);
    bool called = false;
    PushNotifier::postTest("test", std::nullopt, "Studio",
                           [&](PushNotifier::Tokens accepted, PushNotifier::Tokens failed) {
                               // Turns true only if the completion runs and both lists are empty,
                               // so neither a missing call nor a reported token can pass.
                               called = accepted.empty() && failed.empty();
                           },
                           transport);
    EXPECT_TRUE(called);  // at once, with nothing sent
    EXPECT_EQ(bodies.size(), 2u);
}

TEST_F(PushStoreTest, TheAppTextRidesAlongWhileSetAndARelayLeftUnsetGetsNothing) {
    Phone a;
    pair({&a});
    PushNotifier::registerDevice(a.registration("ta"), a.id());
    std::vector<nlohmann::json> bodies;
    PushNotifier::Transport transport = [&](std::vector<PushNotifier::Request> requests,
                                            PushNotifier::Answered answered) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            bodies.push_back(nlohmann::json::parse(requests[i].body));
            answered(i, 200);
        }
    };
    const auto empty = [](AppLanguage) { return PushMessage{}; };
    // The app text belongs to the process, not to a post. Setting it back to nullopt checks that
    // the field disappears and also leaves nothing behind for later tests.
    PushNotifier::setApp("com.example.beta");
    PushNotifier::post("power", std::nullopt, {}, empty, {}, transport);
    PushNotifier::setApp(std::nullopt);
    PushNotifier::post("power", std::nullopt, {}, empty, {}, transport);
    ASSERT_EQ(bodies.size(), 2u);
    // The default makes a missing field fail the comparison instead of throwing.
    EXPECT_EQ(bodies[0].value("app", ""), "com.example.beta");
    EXPECT_FALSE(bodies[1].contains("app"));

    // The relay's address stands for one that was never filled in. The completion has to come with
    // two empty lists, and the transport must not be called, so bodies stays at two.
    ASSERT_TRUE(Remote::VantorRelayURL::setBase("wss://relay.invalid/api/vantor-relay/v1/"));
    // An optional tells "never called" from "called with nothing": {0, 0} matches only after the
    // completion has run.
    std::optional<std::pair<std::size_t, std::size_t>> answered;
    PushNotifier::post("power", std::nullopt, {}, empty,
                       [&](PushNotifier::Tokens accepted, PushNotifier::Tokens failed) {
                           answered.emplace(accepted.size(), failed.size());
                       },
                       transport);
    EXPECT_EQ(answered, (std::pair<std::size_t, std::size_t>{0, 0}));  // at once, here
    EXPECT_EQ(bodies.size(), 2u);
}

// Only the first letters count, so "ru-RU" and "he_IL" work with either separator. "iw" is the
// older code for Hebrew, and an unknown or empty code gives English.
TEST(PushLanguage, TheLanguageFollowsTheBeginningOfTheCode) {
    const struct {
        const char* code;
        AppLanguage language;
    } cases[] = {{"ru", AppLanguage::ru}, {"ru-RU", AppLanguage::ru}, {"he", AppLanguage::he},
                 {"he_IL", AppLanguage::he}, {"iw", AppLanguage::he}, {"en-GB", AppLanguage::en},
                 {"de", AppLanguage::en}, {"", AppLanguage::en}};
    for (const auto& c : cases) {
        RemotePushRegistration r;
        r.language = c.code;
        EXPECT_EQ(PushNotifier::languageOf(r), c.language) << c.code;
    }
}

}  // namespace
}  // namespace pushStoreTest
