/*
 * Runs BlockedTerminalNotice::pushBlocked over a fake source, fake rules and a notifier that
 * records messages instead of sending them. Blocking a terminal fires the callback set on the
 * source; after a real delay a check looks at the remote-access switch and at whether the same
 * record is still blocked, and only then are the rules asked and the devices pushed to. The checks
 * run off the test's thread, so the fakes guard their state with mutexes and atomics, and the
 * tests wait by counting checks.
 */
#include "LinkCore/BlockedTerminalNotice.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace blockedTerminalNoticeTest {
namespace {

// A registration that names only a language and the two switches these pushes read.
inline RemotePushRegistration device(std::string language, std::optional<bool> queue,
                                     std::optional<bool> quillo = std::nullopt) {
    // A preference left as nullopt stays unset, which is not the same as false: a device with
    // `quillo` unset still gets these pushes.
    RemotePushRegistration r;
    r.language = std::move(language);
    r.queue = queue;
    r.quillo = quillo;
    return r;
}


using namespace std::chrono_literals;

// In seconds. Long enough for a test to look 50 ms after blocking and still be ahead of the check.
constexpr double delay = 0.2;

// A source whose terminals are blocked while the test says so; a new blocked stretch of
// the same terminal is a record that differs from the earlier one.
class Source : public BlockedTerminalSource {
public:
    // Must have been called before block(), which calls the callback without testing it.
    void setOnBlocked(OnBlocked onBlocked) override { onBlocked_ = std::move(onBlocked); }
    std::optional<QuilloTerminal> stillBlocked(const QuilloTerminal& terminal) const override {
        std::lock_guard<std::mutex> hold(lock_);
        // Compares whole records, not addresses, so a terminal blocked again under another name no
        // longer matches the earlier record.
        for (const QuilloTerminal& t : blocked_)
            if (t == terminal) return t;
        return std::nullopt;
    }
    // Holds one record per address: a new stretch replaces the old one.
    void block(const QuilloTerminal& terminal) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            std::erase_if(blocked_, [&](const QuilloTerminal& t) { return t.address == terminal.address; });
            blocked_.push_back(terminal);
        }
        // Called after the lock is released, since a callback that asked stillBlocked() on this
        // thread would otherwise deadlock.
        onBlocked_(terminal);
    }
    // Ends whichever stretch the address is in. The callback is not told, so a check already
    // scheduled still runs and finds nothing.
    void answer(const std::string& address) {
        std::lock_guard<std::mutex> hold(lock_);
        std::erase_if(blocked_, [&](const QuilloTerminal& t) { return t.address == address; });
    }

private:
    mutable std::mutex lock_;
    std::vector<QuilloTerminal> blocked_;
    OnBlocked onBlocked_;
};

class Rules : public BlockedTerminalRules {
public:
    explicit Rules(bool due) : due_(due) {}
    std::optional<PushNotifier::Builder> blockedTerminal(const QuilloTerminal& terminal) override {
        std::lock_guard<std::mutex> hold(lock);
        // Noted before the decision, so a refused terminal counts as asked too.
        asked.push_back(terminal);
        if (!due_) return std::nullopt;
        // Captures the terminal by value, because the builder is called after this method has
        // returned and its argument may be gone.
        return [terminal](AppLanguage) { return PushMessage{"quillo", "waits", terminal.agent, {}, terminal.address}; };
    }
    std::mutex lock;
    std::vector<QuilloTerminal> asked;

private:
    bool due_;
};

// `device` holds the registration's language, which is what tells the three test devices apart.
struct Pushed {
    std::string device;
    PushMessage message;
};

// `stretch` goes into the name, so two stretches of one address compare as different.
QuilloTerminal terminal(const std::string& address, const std::string& stretch = "first") {
    QuilloTerminal t;
    t.address = address;
    t.name = stretch;
    t.agent = "claude";
    return t;
}

// One installation over a source, rules that find a notice due or not, devices with the
// preference on, absent and off, and a remote-access switch the test flips.
struct Installation {
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<Rules> rules;
    // Read by both the notifier and the check, each time anew, so a flip after blocking still
    // takes effect.
    std::atomic<bool> remote{true};
    std::atomic<int> checks{0};
    std::mutex lock;
    std::vector<Pushed> pushed;

    // The callbacks below keep `this`, so a test has to outwait its pending checks before the
    // Installation is destroyed.
    explicit Installation(bool due) : rules(std::make_shared<Rules>(due)) {
        PushNotifier notifier({[this] { return remote.load(); },
                               [] {
                                   // "en" has `quillo` on, "ru" leaves it unset and "he" has it
                                   // off. Their `queue` values are chosen to mislead: "ru" has it
                                   // off and "he" on, yet "ru" is pushed to and "he" is not.
                                   return std::vector<RemotePushRegistration>{
                                       device("en", std::nullopt, true), device("ru", false, std::nullopt), device("he", true, false)};
                               },
                               [this](const RemotePushRegistration& device, const PushMessage& message,
                                      const std::optional<std::string>& collapse) {
                                   EXPECT_EQ(collapse, std::nullopt);
                                   std::lock_guard<std::mutex> hold(lock);
                                   pushed.push_back({device.language, message});
                               }});
        BlockedTerminalNotice::Seams seams{notifier, [this] {
                                               ++checks;
                                               return remote.load();
                                           }};
        BlockedTerminalNotice::pushBlocked(source, rules, delay, seams);
    }

    // Waits until `count` checks ran, then a little more for what they do.
    void waitForChecks(int count) {
        // `checks` goes up while a check is still running, hence the extra 100 ms for the push
        // that may follow. After 5 s the wait gives up without failing, leaving that to the test's
        // own expectations.
        for (auto end = std::chrono::steady_clock::now() + 5s; checks < count && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
    }
    std::vector<std::string> devicesPushed() {
        // Pushes are added from another thread.
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::string> out;
        for (const Pushed& p : pushed) out.push_back(p.device);
        return out;
    }
};

TEST(BlockedTerminalNotice, PushesATerminalStillWaitingAfterTheDelayToDevicesThatWantIt) {
    Installation app(true);
    app.source->block(terminal("q-1"));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(app.checks, 0) << "checked before the delay";
    app.waitForChecks(1);
    EXPECT_EQ(app.devicesPushed(), (std::vector<std::string>{"en", "ru"}));
    ASSERT_FALSE(app.pushed.empty());
    EXPECT_EQ(app.pushed[0].message.kind, "quillo");
    EXPECT_EQ(app.pushed[0].message.quillo, "q-1");
}

TEST(BlockedTerminalNotice, PushesNothingForATerminalNoLongerInTheSameBlockedStretch) {
    {
        Installation answered(true);
        answered.source->block(terminal("q-1"));
        // Answered well inside the 200 ms delay. The check still runs and is counted, but the
        // rules are never asked.
        answered.source->answer("q-1");
        answered.waitForChecks(1);
        EXPECT_TRUE(answered.rules->asked.empty());
        EXPECT_TRUE(answered.pushed.empty());
    }
    {
        // Blocked, answered and blocked again within the delay: the first check finds
        // another stretch, the second decides.
        Installation twice(true);
        twice.source->block(terminal("q-1", "first"));
        twice.source->block(terminal("q-1", "second"));
        // Each block schedules a check of its own. The one for "first" no longer matches the
        // record held, so only "second" reaches the rules, and the 2 pushes are "en" and "ru" once
        // each.
        twice.waitForChecks(2);
        ASSERT_EQ(twice.rules->asked.size(), 1u);
        EXPECT_EQ(twice.rules->asked[0].name, "second");
        EXPECT_EQ(twice.devicesPushed().size(), 2u);
    }
}

TEST(BlockedTerminalNotice, AsksNobodyWhileRemoteAccessIsOffOrTheSourceIsGone) {
    {
        Installation off(true);
        off.source->block(terminal("q-1"));
        off.remote = false;  // switched off after the terminal blocked
        off.waitForChecks(1);
        EXPECT_TRUE(off.rules->asked.empty());
        EXPECT_TRUE(off.pushed.empty());
    }
    {
        Installation gone(true);
        gone.source->block(terminal("q-1"));
        // Drops the test's reference to the source. That no check is counted afterwards shows that
        // pushBlocked does not keep the source alive.
        gone.source.reset();
        // A plain sleep of 0.5 s, because no check is expected and waitForChecks(1) would use up
        // its full 5 s.
        std::this_thread::sleep_for(std::chrono::duration<double>(delay) + 300ms);
        EXPECT_EQ(gone.checks, 0);
        EXPECT_TRUE(gone.rules->asked.empty());
    }
    {
        // The rules decide against it (their own rate limit): nothing is sent.
        Installation limited(false);
        limited.source->block(terminal("q-1"));
        limited.waitForChecks(1);
        // Asked once and refused: the check passed everything before the rules, so the silence is
        // their decision.
        EXPECT_EQ(limited.rules->asked.size(), 1u);
        EXPECT_TRUE(limited.pushed.empty());
    }
}

}  // namespace
}  // namespace blockedTerminalNoticeTest
