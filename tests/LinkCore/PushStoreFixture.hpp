/*
 * Gives each test its own RemoteIdentity folder and relay base, both process-wide settings, and
 * restores them afterwards. A test makes phones, pairs them and then registers them under
 * Phone::id(), which ties a registration to its paired device. Posts lead nowhere until relay()
 * has started the fake relay and moved the base to it, so that call comes before the post.
 * postAndWait turns the asynchronous completion into a return value.
 */
#pragma once
// A remote folder of a test's own with remote access on, paired phones with push keys of
// their own, and the fake relay as the relay.

#include "LinkCore/PushBox.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "FakeRelayProcess.hpp"
#include "TestFolder.hpp"

#include "Platform/Base64.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/VantorRelayURL.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

struct Phone {
    Crypto::X25519Key identity = Crypto::X25519Key::generate();
    std::string pushKey = PushBox::newKey();
    // The same public key that pair() stores, in base64url form. Registering under another id
    // would leave an entry that is not listed.
    std::string id() const { return Remote::base64URLEncoded(identity.publicKey()); }
    RemotePushRegistration registration(std::string token, std::string language = "en") const {
        RemotePushRegistration r;
        r.token = std::move(token);
        // The registration carries the key as base64 text, while PushBox takes the raw bytes in
        // pushKey.
        r.key = Base64::encoded(pushKey);
        r.environment = "production";
        r.language = std::move(language);
        return r;
    }
};

class PushStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The override comes first, so that the calls after it act on the test's folder and not on
        // the real one.
        RemoteIdentity::setFolderOverride(remote.path());
        RemoteIdentity::setEnabled(true);
        RemoteIdentity::macID();
        RemoteIdentity::relayToken();
        baseBefore = Remote::VantorRelayURL::base();
        // A relay on this machine that nothing answers, until a test starts the fake one.
        Remote::VantorRelayURL::setBase("ws://127.0.0.1:9/api/vantor-relay/v1/");
    }
    void TearDown() override {
        Remote::VantorRelayURL::setBase(baseBefore);
        RemoteIdentity::setFolderOverride(std::nullopt);
    }

    // Saves the whole list, so a phone left out of a later call is no longer paired.
    void pair(const std::vector<const Phone*>& phones) {
        std::vector<RemoteIdentity::Device> devices;
        for (const Phone* p : phones)
            devices.push_back({"phone", {p->identity.publicKey()}, RemoteIdentity::now(), std::nullopt});
        RemoteIdentity::saveDevices(devices);
    }

    // Registers `phone` for live activities alone, with this start token.
    void registerLive(const Phone& phone, const std::string& start) {
        // With an empty token, only the live switch keeps this entry from being dropped.
        RemotePushRegistration r = phone.registration("");
        r.live = true;
        r.liveStart = start;
        PushNotifier::registerDevice(r, phone.id());
    }

    FakeRelayProcess& relay() {
        if (!relay_) {
            relay_ = std::make_unique<FakeRelayProcess>(std::vector<std::filesystem::path>{remote.path()});
            Remote::VantorRelayURL::setBase(relay_->base);
        }
        return *relay_;
    }

    // Posts and waits for the completion.
    std::pair<PushNotifier::Tokens, PushNotifier::Tokens> postAndWait(
        const std::function<void(PushNotifier::Posted)>& post) {
        std::mutex m;
        std::condition_variable done;
        std::optional<std::pair<PushNotifier::Tokens, PushNotifier::Tokens>> answer;
        // The completion may run on another thread or before post returns. The lock is therefore
        // taken only after post, and the predicate catches an answer that is already there.
        post([&](PushNotifier::Tokens accepted, PushNotifier::Tokens failed) {
            std::lock_guard lock(m);
            answer.emplace(std::move(accepted), std::move(failed));
            done.notify_all();
        });
        std::unique_lock lock(m);
        done.wait_for(lock, std::chrono::seconds(60), [&] { return answer.has_value(); });
        // After a minute without an answer a made-up token is returned, so the test's comparison
        // fails with a readable text.
        return answer.value_or(std::pair<PushNotifier::Tokens, PushNotifier::Tokens>{{"(no answer)"}, {}});
    }

    TestFolder remote;
    std::string baseBefore;
    // Declared after remote and so destroyed before it: the relay goes before the folder it was
    // given.
    std::unique_ptr<FakeRelayProcess> relay_;
};
