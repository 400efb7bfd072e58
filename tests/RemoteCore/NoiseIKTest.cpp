/*
 * Checks the Noise IK handshake and the transport ciphers it yields, first against published
 * vectors and then with fresh keys. A handshake runs in a fixed order: the initiator writes
 * message one, the responder reads it and writes message two, and the initiator reads that. Each
 * side then holds a Transport whose send key is the other's receive key. Failures are compared by
 * kind through failureOf, and many are provoked on a copy so that the original handshake can go
 * on.
 */
#include "RemoteCore/NoiseIK.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonValue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace noiseIKTest {
namespace {

using Remote::NoiseIK;

// Takes two digits at a time and expects valid hex; a digit left over at the end is dropped.
// Setting bit 0x20 folds capitals to lower case, so "fB" gives 15 * 16 + 11 = 251.
std::string unhex(std::string_view hex) {
    std::string out;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return out;
}

// The key of 32 raw private bytes.
Crypto::X25519Key key(const std::string& raw) {
    std::optional<Crypto::X25519Key> made = Crypto::X25519Key::fromRaw(raw);
    if (!made) throw std::runtime_error("not a 32-byte key");
    return *made;
}

struct Vector {
    std::string prologue, initStatic, initEphemeral, initRemoteStatic, respStatic, respEphemeral, handshakeHash;
    // In sending order. The initiator sends the even entries and the responder the odd ones; the
    // first two are the handshake messages.
    std::vector<std::pair<std::string, std::string>> messages;  // payload, ciphertext
};

// The published vectors of exactly this protocol; the file names where it comes from.
std::vector<Vector> publishedVectors() {
    std::optional<std::string> text = Files::read(std::string(TAVRIN_FIXTURES) + "/noise/noise-ik-25519-chachapoly-sha256.json");
    // An unreadable file gives an empty list, which the test refuses, so a missing fixture cannot
    // pass as a run with nothing to compare.
    if (!text) return {};
    std::vector<Vector> found;
    for (const Json::Value& v : Json::Value::parse(*text, Json::Form::store).member("vectors")->elements()) {
        if (v.member("protocol_name")->asText() != NoiseIK::protocolName) continue;
        auto field = [&](const char* name) { return unhex(v.member(name)->asText()); };
        // Vector has room for one prologue, which is valid just as long as both sides of the
        // published entry use the same.
        EXPECT_EQ(field("init_prologue"), field("resp_prologue"));
        Vector x{field("init_prologue"), field("init_static"), field("init_ephemeral"), field("init_remote_static"),
                 field("resp_static"), field("resp_ephemeral"), field("handshake_hash"), {}};
        for (const Json::Value& m : v.member("messages")->elements())
            x.messages.emplace_back(unhex(m.member("payload")->asText()), unhex(m.member("ciphertext")->asText()));
        found.push_back(std::move(x));
    }
    return found;
}

TEST(NoiseIK, BothRolesMatchThePublishedVectorMessageForMessage) {
    std::vector<Vector> vectors = publishedVectors();
    ASSERT_FALSE(vectors.empty()) << "no vector of " << NoiseIK::protocolName;
    for (const Vector& v : vectors) {
        ASSERT_GE(v.messages.size(), 2u);
        EXPECT_EQ(key(v.respStatic).publicKey(), v.initRemoteStatic);
        NoiseIK initiator(NoiseIK::Role::initiator, key(v.initStatic), v.initRemoteStatic, v.prologue);
        NoiseIK responder(NoiseIK::Role::responder, key(v.respStatic), std::nullopt, v.prologue);
        // A handshake normally draws a random ephemeral key. Fixing it before the first write is
        // what makes the output comparable byte for byte.
        initiator.ephemeralForTest = key(v.initEphemeral);
        responder.ephemeralForTest = key(v.respEphemeral);

        std::string one = initiator.writeMessage1(v.messages[0].first);
        EXPECT_EQ(one, v.messages[0].second);
        // Message one is a 32-byte ephemeral key, the 32-byte static key with a 16-byte tag, and
        // the payload with another tag: 96 bytes plus a payload of 16.
        EXPECT_EQ(one.size(), 112u);
        EXPECT_EQ(responder.readMessage1(one), v.messages[0].first);
        // The responder started without the initiator's key and has learned it from message one.
        EXPECT_EQ(responder.rs, key(v.initStatic).publicKey());

        auto [two, responderTransport] = responder.writeMessage2(v.messages[1].first);
        EXPECT_EQ(two, v.messages[1].second);
        // Message two has no static key: 32 bytes of ephemeral key and a 16-byte tag, plus a
        // payload of 15.
        EXPECT_EQ(two.size(), 63u);
        auto [reply, initiatorTransport] = initiator.readMessage2(two);
        EXPECT_EQ(reply, v.messages[1].first);
        EXPECT_EQ(initiatorTransport.handshakeHash, v.handshakeHash);
        EXPECT_EQ(responderTransport.handshakeHash, v.handshakeHash);

        // Each direction counts its own messages for the nonce, so they must be sealed and opened
        // in the published order; skipping one would make the later ones differ.
        for (std::size_t i = 2; i < v.messages.size(); ++i) {
            SCOPED_TRACE(i);
            bool fromInitiator = i % 2 == 0;
            NoiseIK::Transport& sender = fromInitiator ? initiatorTransport : responderTransport;
            NoiseIK::Transport& receiver = fromInitiator ? responderTransport : initiatorTransport;
            std::string sealed = sender.encrypt(v.messages[i].first);
            EXPECT_EQ(sealed, v.messages[i].second);
            EXPECT_EQ(receiver.decrypt(sealed), v.messages[i].first);
        }
    }
}

// The keys are declared before the two handshakes because members are initialised in declaration
// order and the handshakes use them. The responder gets no peer key, as it learns that from
// message one.
struct Pair {
    Crypto::X25519Key initiatorKey = Crypto::X25519Key::generate();
    Crypto::X25519Key responderKey = Crypto::X25519Key::generate();
    NoiseIK initiator{NoiseIK::Role::initiator, initiatorKey, responderKey.publicKey(), "prologue"};
    NoiseIK responder{NoiseIK::Role::responder, responderKey, std::nullopt, "prologue"};
};

NoiseIK::Failure failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const NoiseIK::Error& e) {
        return e.failure;
    }
    // The value returned next is a placeholder. The recorded failure makes the test fail even
    // where wrongState happens to be the expected kind.
    ADD_FAILURE() << "no failure";
    return NoiseIK::Failure::wrongState;
}

TEST(NoiseIK, EmptyPayloadsGiveTheShortestMessagesAndOneShorterIsRefused) {
    Pair p;
    std::string one = p.initiator.writeMessage1("");
    EXPECT_EQ(one.size(), 96u);
    // 95 bytes is one less than the 32 + 48 + 16 that an empty payload needs, and it is reported
    // as a bad message rather than a failed decryption. The copy takes the failed read, so
    // p.responder can still read the full message below.
    EXPECT_EQ(failureOf([&] { NoiseIK copy = p.responder; copy.readMessage1(one.substr(0, 95)); }),
              NoiseIK::Failure::badMessage);
    EXPECT_EQ(p.responder.readMessage1(one), "");
    auto [two, t] = p.responder.writeMessage2("");
    EXPECT_EQ(two.size(), 48u);
    EXPECT_EQ(failureOf([&] { NoiseIK copy = p.initiator; copy.readMessage2(two.substr(0, 47)); }),
              NoiseIK::Failure::badMessage);
    EXPECT_EQ(p.initiator.readMessage2(two).first, "");
}

TEST(NoiseIK, CallsOutOfTurnFail) {
    Pair p;
    EXPECT_EQ(failureOf([&] { p.responder.writeMessage1("x"); }), NoiseIK::Failure::wrongState);
    // Reads out of turn report badMessage even when the length would be right, while writes out of
    // turn report wrongState.
    EXPECT_EQ(failureOf([&] { p.initiator.readMessage1(std::string(96, 'a')); }), NoiseIK::Failure::badMessage);
    EXPECT_EQ(failureOf([&] { p.initiator.readMessage2(std::string(48, 'a')); }), NoiseIK::Failure::badMessage);
    EXPECT_EQ(failureOf([&] { p.responder.writeMessage2("x"); }), NoiseIK::Failure::wrongState);
    // The refused reads above have not used up the initiator, which can still write its first
    // message.
    p.initiator.writeMessage1("x");
    EXPECT_EQ(p.initiator.step, 1);
    EXPECT_EQ(failureOf([&] { p.initiator.writeMessage1("x"); }), NoiseIK::Failure::wrongState);
    // An initiator must know the responder's static key in advance; without it the first write is
    // refused.
    NoiseIK withoutPeer(NoiseIK::Role::initiator, Crypto::X25519Key::generate(), std::nullopt, "");
    EXPECT_EQ(failureOf([&] { withoutPeer.writeMessage1("x"); }), NoiseIK::Failure::wrongState);
}

TEST(NoiseIK, AWrongPrologueOrResponderKeyOrAnyFlippedBitFailsToDecrypt) {
    {
        Pair p;
        NoiseIK other(NoiseIK::Role::responder, p.responderKey, std::nullopt, "another prologue");
        // The prologue is not sent but goes into the handshake hash that authenticates the
        // encrypted parts, so a mismatch shows up as a decryption failure.
        EXPECT_EQ(failureOf([&] { other.readMessage1(p.initiator.writeMessage1("hello")); }), NoiseIK::Failure::decrypt);
    }
    {
        Pair p;
        NoiseIK stranger(NoiseIK::Role::responder, Crypto::X25519Key::generate(), std::nullopt, "prologue");
        EXPECT_EQ(failureOf([&] { stranger.readMessage1(p.initiator.writeMessage1("hello")); }),
                  NoiseIK::Failure::decrypt);
    }
    Pair p;
    std::string one = p.initiator.writeMessage1("hello");
    // Starts after the 32-byte ephemeral key, which travels unencrypted. From there one bit in
    // each byte is flipped, through the sealed static key, the sealed payload and their tags. A
    // fresh copy per round keeps one failed read from influencing the next.
    for (std::size_t byte = 32; byte < one.size(); ++byte) {
        std::string bad = one;
        bad[byte] ^= 0x10;
        NoiseIK copy = p.responder;
        EXPECT_EQ(failureOf([&] { copy.readMessage1(bad); }), NoiseIK::Failure::decrypt) << byte;
    }
    p.responder.readMessage1(one);
    std::string two = p.responder.writeMessage2("reply").first;
    for (std::size_t byte = 32; byte < two.size(); ++byte) {
        std::string bad = two;
        bad[byte] ^= 0x01;
        NoiseIK copy = p.initiator;
        EXPECT_EQ(failureOf([&] { copy.readMessage2(bad); }), NoiseIK::Failure::decrypt) << byte;
    }
}

TEST(NoiseIK, TransportKeysPairUpAcrossRolesAndAFailedMessageLeavesTheCounter) {
    Pair p;
    p.responder.readMessage1(p.initiator.writeMessage1(""));
    auto [two, responder] = p.responder.writeMessage2("");
    NoiseIK::Transport initiator = p.initiator.readMessage2(two).second;
    EXPECT_EQ(initiator.send.key, responder.receive.key);
    EXPECT_EQ(initiator.receive.key, responder.send.key);
    // The two directions use different keys, so both sides can count from nonce 0 without using
    // the same key and nonce twice.
    EXPECT_NE(initiator.send.key, initiator.receive.key);
    EXPECT_EQ(initiator.send.n, 0u);

    std::string first = responder.encrypt("first");
    std::string tampered = first;
    tampered.back() ^= 1;
    EXPECT_EQ(failureOf([&] { initiator.decrypt(tampered); }), NoiseIK::Failure::decrypt);
    // Five bytes cannot even hold the 16-byte tag; this too is reported as a failed decryption.
    EXPECT_EQ(failureOf([&] { initiator.decrypt("short"); }), NoiseIK::Failure::decrypt);
    // If a failed message advanced the counter, the genuine one below would be opened with nonce 1
    // although it was sealed with nonce 0.
    EXPECT_EQ(initiator.receive.n, 0u);
    EXPECT_EQ(initiator.decrypt(first), "first");
    EXPECT_EQ(initiator.receive.n, 1u);
}

TEST(NoiseIK, CipherStatesPassThroughWithoutAKeyAndStopAtTheLastNonce) {
    // Without a key the text passes through unchanged and the counter stays at 0.
    NoiseIK::CipherState none;
    EXPECT_EQ(none.encrypt("ad", "plain"), "plain");
    EXPECT_EQ(none.decrypt("ad", "plain"), "plain");
    EXPECT_EQ(none.n, 0u);
    // Four zero bytes, then the counter as eight bytes, least significant first. The length 12 is
    // given explicitly because the literal would otherwise end at its first zero byte.
    EXPECT_EQ(NoiseIK::CipherState::nonce(1), std::string("\0\0\0\0\x01\0\0\0\0\0\0\0", 12));

    // The highest counter value is refused in both directions and n stays where it is; wrapping to
    // 0 would repeat nonces under the same key.
    NoiseIK::CipherState last{std::string(32, 'k'), UINT64_MAX};
    EXPECT_EQ(failureOf([&] { last.encrypt({}, "x"); }), NoiseIK::Failure::wrongState);
    EXPECT_EQ(failureOf([&] { last.decrypt({}, std::string(20, 'x')); }), NoiseIK::Failure::decrypt);
    EXPECT_EQ(last.n, UINT64_MAX);
}

}  // namespace
}  // namespace noiseIKTest
