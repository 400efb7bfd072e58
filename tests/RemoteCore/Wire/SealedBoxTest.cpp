/*
 * Checks sealed boxes, which carry a record as encrypted text under a shared key, against a
 * separate Python implementation and against damaged input. A value goes through seal or sealed to
 * become text, and open or openSealedLiveProgress turns that text back into a record. Failures
 * come back as an empty optional on both ways. The last test covers how a relay address is turned
 * into an inbox address.
 */
#include "Platform/Bounded.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"
#include "RemoteCore/VantorRelayURL.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sealedBoxTest {
namespace {

const std::string key(32, '\x07');

// The key goes to the script as a command-line argument, and raw bytes could not travel that way.
// The loop variable is unsigned because a negative char would shift to a negative index into
// digits.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The sealing written independently in Python; its output without the final line break.
Bounded::Result python(const std::string& command, const std::string& argument) {
    Bounded::Result r = Bounded::run("/usr/bin/python3",
                                     {std::string(TAVRIN_FIXTURES) + "/sealed/sealed_box.py", command, hex(key), argument}, 60);
    // A box with a line break at its end does not open, so the one that ends the script's output
    // has to go before the text is compared or opened.
    if (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    return r;
}

// The title holds a non-ASCII character and the date a fraction. The fraction .25 is exact in
// binary, so the date can be compared for equality after a round trip.
LiveProgress sample() {
    LiveProgressItem line{"a1", "Fix tests ✓", LiveProgressState::waiting, 2, 5, std::nullopt,
                          Clock::fromSecondsSince1970(1'767'225'600.25), "claude"};
    return LiveProgress{"Studio", {line}, LiveProgressExtra{"5h", 40, std::nullopt}};
}

TEST(SealedBox, AnIndependentImplementationOpensOursAndWeOpenItsOwn) {
    // Both directions are needed: a mistake made alike in seal and open would cancel out in a
    // round trip within this code, but not against the other implementation.
    std::optional<std::string> ours = SealedBox::seal(LiveTokenBox{"tok/+=", "production"}, key);
    ASSERT_TRUE(ours);
    Bounded::Result opened = python("open", *ours);
    ASSERT_EQ(opened.status, 0) << opened.errors;
    std::optional<LiveTokenBox> back = Json::fromJson<LiveTokenBox>(opened.output, Json::Form::wire);
    ASSERT_TRUE(back) << opened.output;
    EXPECT_EQ(back->token, "tok/+=");

    // Dates travel as seconds since 1970 with their fraction, and both ends agree on them.
    std::optional<std::string> progress = sealed(sample(), key);
    ASSERT_TRUE(progress);
    opened = python("open", *progress);
    ASSERT_EQ(opened.status, 0) << opened.errors;
    EXPECT_NE(opened.output.find("1767225600.25"), std::string::npos) << opened.output;

    Bounded::Result theirs = python("seal", R"({"token":"from python","environment":"development"})");
    ASSERT_EQ(theirs.status, 0) << theirs.errors;
    std::optional<LiveTokenBox> box = SealedBox::open<LiveTokenBox>(theirs.output, key);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->token, "from python");
    EXPECT_EQ(box->environment, "development");

    // Some optional fields are missing here, so this also shows that a peer may leave them out.
    // The fraction .5 has to survive the decoding.
    theirs = python("seal", R"({"mac":"Studio","items":[{"id":"x","title":"T","state":"working","since":1767225600.5,"kind":"script"}]})");
    ASSERT_EQ(theirs.status, 0) << theirs.errors;
    std::optional<LiveProgress> read = openSealedLiveProgress(theirs.output, key);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->items.size(), 1u);
    EXPECT_EQ(read->items[0].since, Clock::fromSecondsSince1970(1'767'225'600.5));
}

TEST(SealedBox, TwoSealsDifferAndBothOpenToTheValue) {
    // The same value under the same key gives two different texts, so sealed texts cannot be
    // compared to see whether their contents are equal. They have to be opened first.
    std::optional<std::string> a = sealed(sample(), key);
    std::optional<std::string> b = sealed(sample(), key);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(openSealedLiveProgress(*a, key), sample());
    EXPECT_EQ(openSealedLiveProgress(*b, key), sample());
    EXPECT_EQ(a->find_first_of("\r\n"), std::string::npos);
}

TEST(SealedBox, AnyWrongKeyOrChangedTextOpensToNothing) {
    const std::string text = *SealedBox::seal(LiveTokenBox{"t", "production"}, key);
    // The key must be exactly 32 bytes long: one less, one more or none at all makes both sealing
    // and opening give nothing. Keys are not padded or cut to fit.
    for (std::size_t size : {0u, 31u, 33u}) {
        std::string other(size, '\x07');
        EXPECT_FALSE(SealedBox::seal(LiveTokenBox{"t", "production"}, other)) << size;
        EXPECT_FALSE(sealed(sample(), other)) << size;
        EXPECT_FALSE(SealedBox::open<LiveTokenBox>(text, other)) << size;
        EXPECT_FALSE(openSealedLiveProgress(*sealed(sample(), key), other)) << size;
    }
    EXPECT_FALSE(SealedBox::open<LiveTokenBox>(text, std::string(32, '\x08')));

    // Every single changed character, the last before the padding included, and every inserted
    // line break, space or stray character.
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        // An 'A' becomes 'B' and anything else becomes 'A', so the text differs from the sealed
        // one at every position tried.
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(SealedBox::open<LiveTokenBox>(changed, key)) << "changed at " << i;
    }
    for (const char* inserted : {"\n", "\r\n", " ", "*"}) {
        // The four places are before the first character, in the middle, before the last character
        // and after the end. A decoder that skips white space would accept some of these.
        for (std::size_t at : {std::size_t(0), text.size() / 2, text.size() - 1, text.size()}) {
            std::string broken = text;
            broken.insert(at, inserted);
            EXPECT_FALSE(SealedBox::open<LiveTokenBox>(broken, key)) << "inserted at " << at;
        }
    }
    // Four characters are one whole base64 group, so the shortened text still has a length that is
    // a multiple of four and cannot be refused for its length alone.
    EXPECT_FALSE(SealedBox::open<LiveTokenBox>(text.substr(0, text.size() - 4), key));
    EXPECT_FALSE(SealedBox::open<LiveTokenBox>("", key));
    EXPECT_FALSE(SealedBox::open<LiveTokenBox>("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", key));  // 27 bytes
}

TEST(SealedBox, ABoxThatOpensButDoesNotDecodeAsTheAskedTypeGivesNothing) {
    // sealBytes takes any text, so the box itself is valid and opens. What fails is the step after
    // it, the decoding into the asked type.
    std::optional<std::string> box = SealedBox::sealBytes(R"({"token":"t"})", key);
    ASSERT_TRUE(box);
    EXPECT_FALSE(SealedBox::open<LiveTokenBox>(*box, key));  // no environment
    // The state is "Waiting" with a capital letter, which is not the word "waiting" that the next
    // box uses.
    box = SealedBox::sealBytes(R"({"mac":"m","items":[{"id":"x","title":"T","state":"Waiting","since":1,"kind":""}]})", key);
    EXPECT_FALSE(openSealedLiveProgress(*box, key));  // one bad line fails the whole
    box = SealedBox::sealBytes(R"({"mac":"m","items":[{"id":"x","title":"T","state":"waiting","since":"2026-01-01T00:00:00Z","kind":""}]})", key);
    EXPECT_FALSE(openSealedLiveProgress(*box, key));  // dates are numbers here
    box = SealedBox::sealBytes(std::string(100, '[') + std::string(100, ']'), key);
    EXPECT_FALSE(SealedBox::openBytes(*box, key));  // deeper than the wire form lets a peer nest
}

TEST(LiveTokenBox, TheInboxAddressFollowsTheRelayBase) {
    // The relay base is shared by the whole process, so its value is kept here and put back after
    // the loop, as later tests would otherwise see the last address set.
    const std::string saved = Remote::VantorRelayURL::base();
    struct Case {
        const char* base;
        const char* inbox;
    } cases[] = {
        {"ws://127.0.0.1:8080/api/vantor-relay/v1/", "http://127.0.0.1:8080/api/vantor-relay/v1/mac-1/inbox"},
        {"wss://relay.example/api/vantor-relay/v1/", "https://relay.example/api/vantor-relay/v1/mac-1/inbox"},
    };
    // The scheme changes from ws to http and from wss to https, keeping the encryption or lack of
    // it. Host, port and path stay, and the identifier and "inbox" are appended.
    for (const Case& c : cases) {
        ASSERT_TRUE(Remote::VantorRelayURL::setBase(c.base));
        EXPECT_EQ(LiveTokenBox::relayURL("mac-1"), c.inbox);
    }
    Remote::VantorRelayURL::setBase(saved);
}

}  // namespace
}  // namespace sealedBoxTest
