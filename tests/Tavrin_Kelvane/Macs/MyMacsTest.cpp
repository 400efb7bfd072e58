// The paired Macs' list: adding from a pairing link and its refusals, replacing a Mac paired
// again, forgetting, the kept "watchedMacs" value and a damaged one, and the watch count.

#include "TestFolder.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <gtest/gtest.h>

namespace myMacsTest {
namespace {

// Exercises MyMacs through its public calls and through the bytes it keeps in the user defaults.
// Tests write those bytes directly when they need a list that adding can't produce, then build a
// MyMacs to read them; others add links and compare what was stored. The defaults outlive each
// MyMacs, so the fixture clears both keys before and after each test.
UserDefaults defaults() { return *UserDefaults::open(QueueGuardSettings::suite); }

// The key is one byte repeated 32 times, so a single letter tells which link a stored key came
// from.
std::string linkOf(const std::string& id, const std::string& name, char keyByte, const std::string& code) {
    return Remote::PairingInfo{id, name, std::string(32, keyByte), code}.link();
}

// The raw bytes, with a marker for an absent value, so that never saved differs from a saved empty
// list, "[]".
std::string saved() {
    const std::optional<DefaultsData> data = defaults().data(MyMacs::key);
    return data ? data->bytes : "(none)";
}

std::vector<std::string> ids(const MyMacs& macs) {
    std::vector<std::string> found;
    for (const MyMacs::Peer& peer : macs.peers()) found.push_back(peer->id());
    return found;
}

class MyMacsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoteIdentity::setFolderOverride(top / "remote");
        defaults().remove(MyMacs::key);
        defaults().remove(MyMacs::badKey);
    }
    void TearDown() override {
        defaults().remove(MyMacs::key);
        defaults().remove(MyMacs::badKey);
        RemoteIdentity::setFolderOverride(std::nullopt);
    }
    // Answers every variable asked for with the same value; nullopt stands for an unset one. The
    // value is captured by copy, as the function is called after this method has returned.
    MyMacs::Options withSelfPeer(std::optional<std::string> value) {
        MyMacs::Options o;
        o.environment = [value](const char*) { return value; };
        return o;
    }
    TestFolder top;
};

TEST_F(MyMacsTest, ALinkIsKeptAsExactlyItsMacsIdNameAndKey) {
    {
        MyMacs macs(withSelfPeer(std::nullopt));
        // Blanks and line breaks around the link are dropped before it is read.
        const auto added = macs.add(" \n" + linkOf("a1b2c3d4-e5f", "Mac mini", 'k', "ABCD2345") + " \n");
        ASSERT_TRUE(std::holds_alternative<MyMacs::Peer>(added));
        EXPECT_EQ(std::get<MyMacs::Peer>(added)->id(), "a1b2c3d4-e5f");
        // The exact text pins the field names and their order for lists already stored. The
        // pairing code is not among them.
        EXPECT_EQ(saved(), R"([{"macID":"a1b2c3d4-e5f","macName":"Mac mini","macKey":")" +
                               Base64::encoded(std::string(32, 'k')) + R"("}])");
        EXPECT_EQ(macs.watching(), 0);
    }
    // A second list built from the same defaults shows that id, name and key survive being stored.
    MyMacs restored(withSelfPeer(std::nullopt));
    ASSERT_EQ(restored.peers().size(), 1u);
    EXPECT_EQ(restored.peers()[0]->paired(), (Remote::MacPeer::Paired{"a1b2c3d4-e5f", "Mac mini", std::string(32, 'k')}));
}

TEST_F(MyMacsTest, RefusedLinksLeaveTheListAsItWas) {
    MyMacs macs(withSelfPeer(std::nullopt));
    ASSERT_TRUE(std::holds_alternative<MyMacs::Peer>(macs.add(linkOf("kept-id", "Kept", 'k', "CODE2345"))));
    const std::string before = saved();
    const std::string good = linkOf("other-id", "Other", 'o', "CODE2345");
    std::string shortKey = good;
    // Base64 of 32 bytes is 43 characters and one "=", which the link leaves out. For 31 bytes it
    // is 42 and two, so taking 42 gives a well-formed key that is one byte short.
    shortKey.replace(shortKey.find("key=") + 4, 43, Base64::encoded(std::string(31, 'o')).substr(0, 42));
    const struct {
        const char* why;
        std::string link;
    } refused[] = {
        {"another scheme", "http" + good.substr(good.find("://"))},
        {"another host", std::string(good).replace(good.find("pair"), 4, "peer")},
        {"no code", good.substr(0, good.find("&code="))},
        {"a 31-byte key", shortKey},
        {"no link", "   "},
    };
    for (const auto& r : refused) {
        const auto result = macs.add(r.link);
        ASSERT_TRUE(std::holds_alternative<MyMacs::AddRefusal>(result)) << r.why;
        EXPECT_EQ(std::get<MyMacs::AddRefusal>(result), MyMacs::AddRefusal::notALink) << r.why;
    }
    EXPECT_EQ(ids(macs), std::vector<std::string>{"kept-id"});
    // Comparing bytes shows that a refusal leaves the stored value alone too, not just the list in
    // memory.
    EXPECT_EQ(saved(), before);
}

// Only the value "1" allows it: with the variable unset or set to "yes" the link is refused as
// this Mac's own, a different answer from a link that can't be read.
TEST_F(MyMacsTest, ThisMacsOwnLinkOnlyWhenSelfPairingIsAskedFor) {
    const std::string own = linkOf(RemoteIdentity::macID(), "Этот", 's', "CODE2345");
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("yes"),
                                                     std::optional<std::string>("")}) {
        MyMacs macs(withSelfPeer(value));
        const auto result = macs.add(own);
        ASSERT_TRUE(std::holds_alternative<MyMacs::AddRefusal>(result)) << value.value_or("(unset)");
        EXPECT_EQ(std::get<MyMacs::AddRefusal>(result), MyMacs::AddRefusal::ownLink);
        EXPECT_TRUE(macs.peers().empty());
    }
    MyMacs self(withSelfPeer("1"));
    EXPECT_TRUE(std::holds_alternative<MyMacs::Peer>(self.add(own)));
    EXPECT_EQ(ids(self), std::vector<std::string>{RemoteIdentity::macID()});
}

// Every entry of a Mac paired again goes, the new one at the end; forgetting takes the
// very entry given, even beside another of the same id.
TEST_F(MyMacsTest, PairingAgainReplacesEveryEntryAndForgettingTakesOne) {
    // Two entries of one id can't come from add(), which replaces the earlier one, so the list is
    // written straight into the defaults.
    const std::string paired = Json::toJson(std::vector<Remote::MacPeer::Paired>{{"twin", "A", std::string(32, 'a')},
                                                                                {"other", "B", std::string(32, 'b')},
                                                                                {"twin", "A2", std::string(32, 'c')}},
                                            Json::Form::wire)
                                   .value();
    defaults().set(MyMacs::key, DefaultsData{paired});
    {
        MyMacs macs(withSelfPeer(std::nullopt));
        ASSERT_EQ(ids(macs), (std::vector<std::string>{"twin", "other", "twin"}));
        // Held before forgetting, because the entry then moves from index 2 to 1. Forgetting by id
        // would have taken this twin as well.
        const MyMacs::Peer second = macs.peers()[2];
        macs.forget(macs.peers()[0]);
        ASSERT_EQ(ids(macs), (std::vector<std::string>{"other", "twin"}));
        EXPECT_EQ(macs.peers()[1], second);
    }
    // Stored afresh, so the second half starts from three entries whatever the first left behind.
    defaults().set(MyMacs::key, DefaultsData{paired});
    MyMacs macs(withSelfPeer(std::nullopt));
    ASSERT_EQ(macs.peers().size(), 3u);
    const auto added = macs.add(linkOf("twin", "A3", 'd', "NEWC2345"));
    ASSERT_TRUE(std::holds_alternative<MyMacs::Peer>(added));
    // Both twins go, leaving "other", and the new entry is appended after it.
    EXPECT_EQ(ids(macs), (std::vector<std::string>{"other", "twin"}));
    EXPECT_EQ(macs.peers()[1]->paired().macName, "A3");
    EXPECT_EQ(macs.peers()[1]->paired().macKey, std::string(32, 'd'));
}

// One bad record condemns the whole value: the third case is valid JSON and a list, yet nothing of
// it is taken over.
TEST_F(MyMacsTest, ADamagedValueIsKeptAsideAndTheListStartsEmpty) {
    const struct {
        const char* why;
        std::string bytes;
    } damaged[] = {
        {"not JSON", "{not json"},
        {"not a list", R"({"macID":"a"})"},
        {"a record without its key", R"([{"macID":"a","macName":"A"}])"},
    };
    for (const auto& d : damaged) {
        defaults().set(MyMacs::key, DefaultsData{d.bytes});
        MyMacs macs(withSelfPeer(std::nullopt));
        EXPECT_TRUE(macs.peers().empty()) << d.why;
        // Each round replaces the copy kept aside by the round before, byte for byte.
        EXPECT_EQ(defaults().data(MyMacs::badKey), DefaultsData{d.bytes}) << d.why;
        // Saving overwrites the damaged value with an empty list, after which the copy under
        // badKey is the one that remains.
        macs.save();
        EXPECT_EQ(saved(), "[]") << d.why;
    }
}

TEST_F(MyMacsTest, TheWatchCountNeverGoesBelowZero) {
    MyMacs macs(withSelfPeer(std::nullopt));
    macs.startWatching();
    macs.startWatching();
    macs.stopWatching();
    EXPECT_EQ(macs.watching(), 1);
    macs.stopWatching();
    // One stop more than there were starts. The count runs 2, 1, 0, 0, and the next start gives 1;
    // had the extra stop been remembered as −1, that start would only reach 0.
    macs.stopWatching();
    EXPECT_EQ(macs.watching(), 0);
    macs.startWatching();
    EXPECT_EQ(macs.watching(), 1);
}

}  // namespace
}  // namespace myMacsTest
