/*
 * Runs a NotchGateway on the loopback address against phones that make the real handshake, and in
 * some tests against a fake relay process. The gateway takes both the time and its delayed work
 * from ManualClock, so deadlines and relay attempts move only with advance(), while sockets and
 * threads run in real time and are waited for. A test usually pairs its phones, starts the
 * gateway, links, sends a request and waits for the answer, because a link counts only after the
 * phone has spoken. Paired devices and registrations live in the fixture's store, which the
 * gateway and the tests both read. A test that needs the relay starts it before the gateway.
 */
#include "LinkCore/NotchGateway.hpp"

#include "PushStoreFixture.hpp"
#include "ProgramLines.hpp"

#include "RemoteCore/Wire/LiveProgress.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

namespace notchGatewayTest {
namespace {

using namespace std::chrono_literals;
using namespace Remote;

// A clock the test moves; work falls due as it passes.
struct ManualClock {
    // The gateway can ask for the time or plan work from its own thread while the test moves the
    // clock.
    std::mutex mutex;
    Date now = Clock::fromSecondsSince1970(1'800'000'000);
    // A multimap, because several pieces of work may fall due at the same instant; those run in
    // the order they were added.
    std::multimap<Date, std::function<void()>> due;

    // The functions made here and in clock() hold `this`, so the clock has to outlive the gateway
    // that was given them.
    NotchGateway::After after() {
        return [this](std::chrono::milliseconds delay, std::function<void()> work) {
            std::lock_guard lock(mutex);
            due.emplace(now + delay, std::move(work));
        };
    }
    std::function<Date()> clock() {
        return [this] {
            std::lock_guard lock(mutex);
            return now;
        };
    }
    // Runs the work due up to `until` (its own time set first), one piece at a time.
    void runUntil(Date until, const std::function<void()>& settle) {
        // The first entry is looked up anew each round, as the work just done may have planned
        // more before `until`. Work that plans itself again every 3 s runs ten times in an advance
        // of 30 s.
        for (;;) {
            std::unique_lock lock(mutex);
            auto first = due.begin();
            // Work due exactly at `until` still runs, so a 15 s deadline goes off after advances
            // of 14 s and 1 s.
            if (first == due.end() || first->first > until) {
                now = until;
                return;
            }
            now = first->first;
            std::function<void()> work = std::move(first->second);
            due.erase(first);
            // Let go before the work runs: it may read the clock or plan more, and both take this
            // same mutex.
            lock.unlock();
            work();
            settle();
        }
    }
};

// A paired phone's link to the gateway, and what came over it.
struct PhoneLink {
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("phone");
    std::shared_ptr<SecureChannel> channel;
    std::mutex mutex;
    std::condition_variable changed;
    // Neither flag goes back to false, so a link that was ready and then closed has both set.
    bool ready = false, closed = false;
    std::vector<Term::TermMessage> messages;

    // The phone is the initiator and has to know the gateway's public key before the first
    // message, as it would from pairing.
    PhoneLink(const Phone& phone, std::uint16_t port, std::optional<std::string> code = std::nullopt) {
        channel = SecureChannel::make(std::make_unique<TCPPipe>(TcpConnection::to("127.0.0.1", port)),
                                      NoiseIK::Role::initiator, phone.identity, RemoteIdentity::identityKey().publicKey(),
                                      queue, LinkFlavor::notch);
        // Set before start(), so that no event can come while there is no handler.
        channel->onEvent = [this](SecureChannel::Event e) {
            std::lock_guard lock(mutex);
            if (e.kind == SecureChannel::Event::Kind::ready) ready = true;
            if (e.kind == SecureChannel::Event::Kind::closed) closed = true;
            if (e.kind == SecureChannel::Event::Kind::frame) messages.push_back(e.frame.message);
            changed.notify_all();
        };
        // The hello carries the pairing code, if there is one; this is how a phone that is not
        // paired yet gets in.
        channel->start(RemoteHello::make("phone", std::nullopt, std::move(code)).encoded().value_or("{}"));
    }
    // Its events reach this object until the close has been told.
    ~PhoneLink() {
        channel->close();
        waitClosed();
    }

    bool waitReady() {
        std::unique_lock lock(mutex);
        // A close also ends the wait, so a refused phone gives false right away and not after 20
        // s.
        return changed.wait_for(lock, 20s, [&] { return ready || closed; }) && ready;
    }
    bool waitClosed() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return closed; });
    }
    void send(Term::TermMessage message) { channel->send(Term::TermFrame::control(std::move(message))); }
    // The next message that came, waiting for it.
    std::optional<Term::TermMessage> next() {
        std::unique_lock lock(mutex);
        // Messages are handed out oldest first. The wait is in real time, so a missing answer
        // costs 30 s and then gives nullopt.
        if (!changed.wait_for(lock, 30s, [&] { return !messages.empty(); })) return std::nullopt;
        Term::TermMessage m = messages.front();
        messages.erase(messages.begin());
        return m;
    }
    // Takes the next message whatever it is, so the answers have to be read in the order of the
    // requests. One that does not decode as a result gives nullopt.
    std::optional<RemoteResult> result() {
        std::optional<Term::TermMessage> m = next();
        if (!m) return std::nullopt;
        return RemotePayload::payload<RemoteResult>(*m);
    }
};

class NotchGatewayTest : public PushStoreTest {
protected:
    void SetUp() override {
        PushStoreTest::SetUp();
        // Asked for once here, its value dropped, so that no test is the first to ask for the key.
        RemoteIdentity::identityKey();
    }
    void TearDown() override {
        // The gateway has to stop before the store it works on is taken down. A test that never
        // started one leaves the pointer empty.
        if (gateway) gateway->stop();
        gateway.reset();
        PushStoreTest::TearDown();
    }

    // A gateway on 127.0.0.1 that does not give way, announced in memory, on the test's clock.
    void startGateway(bool useRelay = false) {
        NotchGateway::Options options;
        options.discovery = registry;
        options.listenHost = "127.0.0.1";
        // Time and delayed work must come from the same clock, or a deadline would never meet the
        // time it was reckoned from.
        options.after = clock.after();
        options.now = clock.clock();
        gateway = NotchGateway::make(options);
        // Set before start(), along with useRelay, so that the gateway has both from its first
        // step.
        gateway->yields = [] { return false; };
        gateway->useRelay = useRelay;
        gateway->start();
        ASSERT_TRUE(waitFor([&] { return gateway->boundPort().has_value() || !useRelay; }));
    }
    // Moves the clock, letting the gateway finish each piece of work before the next.
    void advance(std::chrono::milliseconds by) {
        // state() is called for its wait and not for its value: it returns after the gateway has
        // dealt with the work just run.
        clock.runUntil(clock.clock()() + by, [&] { gateway->state(); });
        // Needed when nothing fell due, as then the call inside runUntil never happens.
        gateway->state();
    }
    static bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        // Uses the real clock, since the test's clock stands still while this waits for sockets
        // and threads.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    std::uint16_t port() { return gateway->boundPort().value_or(0); }
    // The relay answered (a pong), as the state published by a step says.
    bool relayAnswered() {
        return waitFor([&] {
            // The state changes only with a step, and no step comes by itself on a clock that
            // stands still, so each round asks for one.
            gateway->refresh();
            return gateway->state().relay;
        });
    }

    std::shared_ptr<Discovery::Registry> registry = Discovery::inMemory();
    ManualClock clock;
    // Declared last and so destroyed first, before the clock and the registry it uses.
    std::shared_ptr<NotchGateway> gateway;
};

Term::TermMessage request(std::string_view op) { return RemotePayload::bare(op); }

TEST_F(NotchGatewayTest, ItIsAnnouncedWithThisMachinesIdAndAnswersAPairedPhone) {
    Phone phone;
    pair({&phone});
    startGateway();
    std::mutex m;
    std::vector<Discovery::Service> seen;
    auto browse = registry->browse("_lintra._tcp", [&](std::vector<Discovery::Service> found) {
        std::lock_guard lock(m);
        seen = std::move(found);
    });
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(m);
        return seen.size() == 1;
    }));
    {
        std::lock_guard lock(m);
        // The whole map is compared, so the announcement must hold the id and nothing more.
        EXPECT_EQ(seen[0].txt, (std::map<std::string, std::string>{{"id", RemoteIdentity::macID()}}));
        EXPECT_EQ(seen[0].port, port());
    }

    PhoneLink link(phone, port());
    ASSERT_TRUE(link.waitReady());
    // A link counts once the phone has spoken over it.
    EXPECT_EQ(gateway->state().links, 0);
    link.send(request("vantor.status"));
    std::optional<Term::TermMessage> error = link.next();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->op, "error");
    EXPECT_EQ(error->error, "unknown vantor.status");
    // The count may follow the answer by a moment, so it is waited for.
    ASSERT_TRUE(waitFor([&] { return gateway->state().links == 1; }));
    // Compares all the fields at once, so a change in one that this test does not name shows as
    // well.
    EXPECT_EQ(gateway->state(), (NotchGateway::State{true, false, true, false, 1}));

    link.send(RemotePayload::message(RemoteOp::pushRegister, phone.registration("t1")));
    std::optional<RemoteResult> on = link.result();
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->ok);
    EXPECT_EQ(on->message, "Notifications on");
    EXPECT_EQ(on->messageRu, "Уведомления включены");
    EXPECT_EQ(on->messageHe, "ההתראות פועלות");
    ASSERT_EQ(PushNotifier::registrations().size(), 1u);
    EXPECT_EQ(PushNotifier::registrations()[0].first, phone.id());

    // The same request with an empty token switches the notifications off.
    link.send(RemotePayload::message(RemoteOp::pushRegister, phone.registration("")));
    std::optional<RemoteResult> off = link.result();
    ASSERT_TRUE(off);
    EXPECT_EQ(off->message, "Notifications off");
    EXPECT_EQ(off->messageHe, "ההתראות כבויות");

    // A registration that does not decode gets no answer; the next request's answer is next.
    Term::TermMessage broken = request(RemoteOp::pushRegister);
    // Valid JSON with a token, but without the other fields a registration needs.
    broken.data = R"({"token":"t"})";
    link.send(broken);
    link.send(request(RemoteOp::ai));
    std::optional<Term::TermMessage> ai = link.next();
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->op, RemoteOp::ai);
}

TEST_F(NotchGatewayTest, ATestPushReachesThePhoneThroughTheRelayInItsLanguage) {
    Phone phone;
    pair({&phone});
    // Started before the gateway, so that the relay is there when the push goes out.
    FakeRelayProcess& r = relay();
    startGateway();
    PhoneLink link(phone, port());
    ASSERT_TRUE(link.waitReady());
    const std::string name = RemoteIdentity::deviceName();
    const struct {
        const char* language;
        std::string body;
    } cases[] = {{"en", "Test: notifications from " + name + " arrive."},
                 {"ru", "Проверка: уведомления от " + name + " приходят."},
                 {"he", "בדיקה: ההתראות מ-" + name + " מגיעות."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        link.send(RemotePayload::message(RemoteOp::pushRegister, phone.registration("tok", c.language)));
        // Read even though it is not checked: left in the queue, it would be taken for the answer
        // to the test push.
        ASSERT_TRUE(link.result());
        link.send(request(RemoteOp::pushTest));
        std::optional<RemoteResult> sent = link.result();
        ASSERT_TRUE(sent);
        EXPECT_TRUE(sent->ok);
        EXPECT_EQ(sent->message, "Test notification sent");
        std::optional<nlohmann::json> post = r.event("post");
        ASSERT_TRUE(post);
        nlohmann::json body = nlohmann::json::parse(post->at("body").get<std::string>());
        EXPECT_EQ(body.at("kind"), "test");
        EXPECT_EQ(body.at("collapse"), "test");
        // The text is checked inside the sealed payload, opened with the phone's key; the JSON
        // around it carries only the kind and such.
        std::optional<PushMessage> opened = PushBox::open(body.at("payload").get<std::string>(), phone.pushKey);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->title, "Lintra");
        EXPECT_EQ(opened->body, c.body);
    }
    // A refusal by the relay does not break the link: the phone gets an answer with ok false and
    // the reason.
    ASSERT_TRUE(r.command("answer 500"));
    link.send(request(RemoteOp::pushTest));
    std::optional<RemoteResult> refused = link.result();
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->message, "The relay did not take the notification");
    EXPECT_EQ(refused->messageRu, "Ретранслятор не принял уведомление");
}

// A bare TCP connection with no handshake. The caller owns the descriptor and closes it; -1 means
// that the connection failed.
int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The peer has closed the connection (its end read), waiting up to `limit`.
bool closedByPeer(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    // A timeout means that the connection is still open. With a limit of 0 this is a look at the
    // present moment and does not wait.
    if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return false;
    char byte;
    // 0 is an orderly end and -1 a reset, and both count as closed. If data is waiting the answer
    // is false, and one byte of it is used up.
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

TEST_F(NotchGatewayTest, SixteenSilentConnectionsWaitTheirFifteenSecondsAndASeventeenthIsClosedAtOnce) {
    startGateway();
    std::vector<int> silent;
    // These take the sixteen places for connections that have not spoken, so they must all be made
    // before the next one.
    for (int i = 0; i < 16; ++i) silent.push_back(connectTo(port()));
    const int seventeenth = connectTo(port());
    ASSERT_GE(seventeenth, 0);
    // The clock has not moved yet, so it is the limit that closes this one and not the deadline.
    EXPECT_TRUE(closedByPeer(seventeenth, 10s));
    for (int fd : silent) EXPECT_FALSE(closedByPeer(fd, 0ms));
    // One second before the deadline all sixteen still have to be open.
    advance(14s);
    for (int fd : silent) EXPECT_FALSE(closedByPeer(fd, 0ms));
    advance(1s);
    // The clock is at 15 s. The wait of up to 10 s is real time, for the close to come through the
    // socket.
    for (int fd : silent) EXPECT_TRUE(closedByPeer(fd, 10s));
    for (int fd : silent) ::close(fd);
    ::close(seventeenth);
}

// The first message of a handshake `phone` made with this machine's gateway, as anyone on
// the way saw it, framed as it went over TCP.
std::string recordedFirstMessage(const Phone& phone) {
    // The handshake object ends with this function and its keys with it, so whoever has only the
    // returned bytes cannot go on from the answer.
    NoiseIK genuine(NoiseIK::Role::initiator, phone.identity, RemoteIdentity::identityKey().publicKey(),
                    LinkFlavor::notch.prologue);
    const std::string message = genuine.writeMessage1(RemoteHello::make("phone").encoded().value_or("{}"));
    const auto size = static_cast<std::uint32_t>(message.size());
    // The length goes first as four bytes, highest first: 300 would be 0, 0, 1, 44.
    return std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)} +
           message;
}

// A connection that sends a recorded first message again and then holds on, without the
// keys to go on with.
struct ReplayPeer {
    int fd = -1;
    ReplayPeer(std::uint16_t port, const std::string& recorded) : fd(connectTo(port)) {
        // MSG_NOSIGNAL turns a connection already closed into an error return; without it the
        // signal would end the test program. A failed or short send leaves fd at -1, which the
        // test checks.
        if (fd >= 0 && ::send(fd, recorded.data(), recorded.size(), MSG_NOSIGNAL) != ssize_t(recorded.size())) {
            ::close(fd);
            fd = -1;
        }
    }
    ~ReplayPeer() {
        if (fd >= 0) ::close(fd);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    ReplayPeer(const ReplayPeer&) = delete;
    ReplayPeer& operator=(const ReplayPeer&) = delete;
    // Whether the gateway answered with the handshake's second message by `limit`; the answer
    // is read, so that what comes next is the connection's end.
    bool answered(std::chrono::milliseconds limit) const {
        // One limit for the whole answer, which may come in several pieces.
        const auto until = std::chrono::steady_clock::now() + limit;
        std::string got;
        for (;;) {
            if (got.size() >= 4) {
                // The bytes are read as unsigned first. A plain char of 0x80 or more may be
                // negative, and widening it would set all the higher bits of the length.
                const std::size_t body = (std::size_t(static_cast<unsigned char>(got[0])) << 24) |
                                         (std::size_t(static_cast<unsigned char>(got[1])) << 16) |
                                         (std::size_t(static_cast<unsigned char>(got[2])) << 8) |
                                         std::size_t(static_cast<unsigned char>(got[3]));
                // Waits for the whole frame, not just the length, and an empty frame does not
                // count as an answer.
                if (got.size() >= 4 + body) return body > 0;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[512];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            // The gateway closed the connection without a full answer, which is what a replay
            // beyond the limit meets.
            if (n <= 0) return false;
            got.append(chunk, static_cast<std::size_t>(n));
        }
    }
};

TEST_F(NotchGatewayTest, ReplayedHandshakesOfAPairedPhoneCountForNothingAreCappedAndEndAtTheDeadline) {
    Phone phone;
    pair({&phone});
    startGateway();
    const std::string recorded = recordedFirstMessage(phone);
    // Each replay is answered, as the phone was, while there is room for a pending link: 16
    // of them. The others are closed at once.
    std::vector<std::unique_ptr<ReplayPeer>> replays;
    std::size_t answered = 0;
    // One at a time: each replay has its answer before the next connects, so it is the first
    // sixteen that hold the places.
    for (int i = 0; i < 20; ++i) {
        replays.push_back(std::make_unique<ReplayPeer>(port(), recorded));
        ASSERT_GE(replays.back()->fd, 0);
        // The long limit is for answers that must come. The last four are closed, which ends the
        // wait early, so 2 s is enough for them.
        answered += replays.back()->answered(i < 16 ? 10s : 2s);
    }
    EXPECT_EQ(answered, 16u);
    for (std::size_t i = 16; i < replays.size(); ++i) EXPECT_TRUE(closedByPeer(replays[i]->fd, 10s)) << i;
    // An answered handshake is not yet a link that counts, so sixteen of them still leave zero.
    EXPECT_EQ(gateway->state().links, 0);

    // None of them ever sends a message under the handshake's keys: at 15 s they go.
    advance(14s);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_FALSE(closedByPeer(replays[i]->fd, 0ms)) << i;
    advance(1s);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_TRUE(closedByPeer(replays[i]->fd, 10s)) << i;

    // The phone itself links, speaks, counts and stays past the deadline.
    PhoneLink link(phone, port());
    ASSERT_TRUE(link.waitReady());
    link.send(request(RemoteOp::ai));
    ASSERT_TRUE(link.next());
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 1; }));
    // Twice the 15 s deadline: once the phone has spoken, the deadline no longer applies to its
    // link.
    advance(30s);
    link.send(request(RemoteOp::ai));
    EXPECT_TRUE(link.next());
    EXPECT_FALSE(link.closed);
    EXPECT_EQ(gateway->state().links, 1);
}

TEST_F(NotchGatewayTest, SixtyFourLinksThatSpokeAreKeptAndAPhoneBeyondThemIsClosedUntilOneGoes) {
    std::vector<Phone> phones(65);
    // pair() takes pointers, so `phones` must not grow or move after this.
    std::vector<const Phone*> all;
    for (const Phone& p : phones) all.push_back(&p);
    pair(all);
    startGateway();
    std::vector<std::unique_ptr<PhoneLink>> links;
    // Each link speaks and is answered before the next is made. It thereby leaves the sixteen
    // places for pending links, which 64 silent ones could not share.
    for (std::size_t i = 0; i < 64; ++i) {
        links.push_back(std::make_unique<PhoneLink>(phones[i], port()));
        ASSERT_TRUE(links.back()->waitReady()) << i;
        links.back()->send(request(RemoteOp::ai));
        ASSERT_TRUE(links.back()->next()) << i;
    }
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 64; }));
    {
        PhoneLink beyond(phones[64], port());
        // This phone is paired like the others, so only the lack of room can turn it away.
        EXPECT_FALSE(beyond.waitReady());
    }
    // Destroying the link closes it and waits until the close has been told.
    links.front().reset();
    // The gateway has to have noticed the free place before the last phone tries, or that phone
    // could be turned away again.
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 63; }));
    PhoneLink last(phones[64], port());
    ASSERT_TRUE(last.waitReady());
    last.send(request(RemoteOp::ai));
    EXPECT_TRUE(last.next());
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 64; }));
}

TEST_F(NotchGatewayTest, ARevokeFromAnotherProcessClosesTheLinkAtTheNextStep) {
    Phone phone;
    pair({&phone});
    startGateway();
    PhoneLink link(phone, port());
    ASSERT_TRUE(link.waitReady());
    link.send(request(RemoteOp::ai));
    ASSERT_TRUE(link.next());
    ASSERT_TRUE(waitFor([&] { return gateway->state().links == 1; }));
    // Works on the gateway's own folder from another process, so the gateway learns of it only by
    // reading the store again.
    ProgramLines revoke({REMOTE_DRIVER, "--folder", remote.path().string(), "revoke", phone.id()});
    // The program has to be finished, and the revoke written, before the clock brings the next
    // step.
    ASSERT_EQ(revoke.wait(), 0);
    // Three seconds bring one step, which finds the phone gone from the store and closes its link.
    advance(3s);
    EXPECT_TRUE(link.waitClosed());
    EXPECT_TRUE(waitFor([&] { return gateway->state().links == 0; }));
}

TEST_F(NotchGatewayTest, AnUnpairedPhoneIsRefusedAndOneWithTheOpenPairingsCodeIsPaired) {
    startGateway();
    Phone stranger;
    {
        PhoneLink link(stranger, port());
        EXPECT_FALSE(link.waitReady());
    }
    // Opens a pairing. The same phone that was refused a moment ago gets in with its code.
    const std::string code = RemoteIdentity::newPairing().code;
    PhoneLink link(stranger, port(), code);
    EXPECT_TRUE(link.waitReady());
    // Exactly one device: the refused try must have left nothing behind.
    ASSERT_EQ(RemoteIdentity::devices().size(), 1u);
    EXPECT_EQ(RemoteIdentity::devices()[0].id(), stranger.id());
}

TEST_F(NotchGatewayTest, TheRelaySessionBacksOffTwoFourEightSecondsAndAPongStartsAgainAtTwo) {
    FakeRelayProcess& r = relay();
    ASSERT_TRUE(r.command("refuse on"));
    startGateway(true);
    const Date start = clock.clock()();
    // First waits until the relay has seen an attempt, then until the gateway has taken the
    // refusal in. The times can be compared exactly because the clock stands still meanwhile.
    auto refusedAndNextAt = [&](double seconds) {
        EXPECT_TRUE(r.event("refused")) << "no attempt before " << seconds;
        EXPECT_TRUE(waitFor([&] {
            std::optional<Date> at = gateway->nextRelayAttempt();
            return at && *at == clock.clock()() + std::chrono::duration_cast<Date::duration>(
                                                      std::chrono::duration<double>(seconds));
        })) << seconds;
    };
    refusedAndNextAt(2);  // the attempt at 0 s
    advance(3s);          // the step at 3 s is past 2 s
    // This attempt ran at 3 s, so the next is due at 3 + 4 = 7 s.
    refusedAndNextAt(4);
    advance(3s);  // 6 s: before 7 s
    advance(3s);  // 9 s
    // Ran at 9 s, so the next is due at 9 + 8 = 17 s.
    refusedAndNextAt(8);
    advance(6s);  // 15 s: before 17 s
    // Lifted at 15 s, before the attempt that falls due at 17 s and runs with the step at 18 s.
    ASSERT_TRUE(r.command("refuse off"));
    advance(3s);  // 18 s
    EXPECT_TRUE(r.event("listen"));
    EXPECT_TRUE(relayAnswered());
    EXPECT_EQ(clock.clock()() - start, std::chrono::seconds(18));

    ASSERT_TRUE(r.command("drop " + RemoteIdentity::macID()));
    // After the pong the wait starts again at 2 s; without that it would have gone on from 8 s to
    // a longer one.
    EXPECT_TRUE(waitFor([&] {
        std::optional<Date> at = gateway->nextRelayAttempt();
        return at && *at == clock.clock()() + std::chrono::seconds(2);
    }));
    // The state is the one the last step published, so a step is asked for before looking at it.
    gateway->refresh();
    EXPECT_FALSE(gateway->state().relay);
    // The attempt is due at 2 s and is made by the step at 3 s, as at the beginning.
    advance(3s);
    EXPECT_TRUE(r.event("listen"));
}

TEST_F(NotchGatewayTest, AnUnansweredPingClosesTheSessionGoingAway) {
    FakeRelayProcess& r = relay();
    // Built here and not by startGateway, because the shorter pong deadline has to be in the
    // options before the gateway is made.
    NotchGateway::Options options;
    options.discovery = registry;
    options.listenHost = "127.0.0.1";
    options.after = clock.after();
    options.now = clock.clock();
    options.pongDeadline = 500ms;
    gateway = NotchGateway::make(options);
    gateway->yields = [] { return false; };
    gateway->start();
    ASSERT_TRUE(r.event("listen"));
    // One ping has to be answered first, so that the close below can only come from the later one.
    ASSERT_TRUE(relayAnswered());
    ASSERT_TRUE(r.command("pings off"));
    advance(30s);  // the next ping, which the relay leaves unanswered
    std::optional<nlohmann::json> closed = r.event("closed");
    ASSERT_TRUE(closed);
    // 1001 is the WebSocket code for going away. A missing code reads as 0, which fails the check
    // without throwing.
    EXPECT_EQ(closed->value("code", 0), 1001);
}

TEST_F(NotchGatewayTest, TheInboxSetsTheLiveTokenOfThePhoneWhoseKeyOpensIt) {
    Phone a, b;
    pair({&a, &b});
    // Both phones are registered before a box arrives, since their keys come from the
    // registrations. a comes first, so it is entry 0 and b entry 1.
    PushNotifier::registerDevice(a.registration("ta"), a.id());
    PushNotifier::registerDevice(b.registration("tb"), b.id());
    FakeRelayProcess& r = relay();
    startGateway(true);
    ASSERT_TRUE(r.event("listen"));
    const std::string id = RemoteIdentity::macID();
    // The token is pasted into the JSON text as it is, so it must not hold quotes or backslashes.
    auto box = [](const std::string& token, const std::string& key) {
        return SealedBox::sealBytes(R"({"token":")" + token + R"(","environment":"production"})", key).value();
    };
    // Under no registered key, and one over 64 KiB under a's key: neither is taken.
    ASSERT_TRUE(r.command("inbox " + id + " " + box("stranger", PushBox::newKey())));
    // 70 x 1024 = 71680 characters before sealing, over the limit of 65536. The key is right, so
    // only the size can keep it out.
    ASSERT_TRUE(r.command("inbox " + id + " " + box(std::string(70 * 1024, 'x'), a.pushKey)));
    // Sent last, so that when b's token shows up the two boxes before it have had their turn and
    // the check on a means something.
    ASSERT_TRUE(r.command("inbox " + id + " " + box("live-b", b.pushKey)));
    ASSERT_TRUE(waitFor([&] { return PushNotifier::entries()[1].second.liveToken == "live-b"; }));
    EXPECT_EQ(PushNotifier::entries()[0].second.liveToken, std::nullopt);
}

TEST_F(NotchGatewayTest, AStreamNameThatCouldReshapeTheAddressOpensNothing) {
    Phone phone;
    pair({&phone});
    FakeRelayProcess& r = relay();
    startGateway(true);
    ASSERT_TRUE(r.event("listen"));
    const std::string id = RemoteIdentity::macID();
    // A slash, a question mark, an escaped slash, a name of 200 characters and an empty one: each
    // would change the path, or is too long for it.
    for (const std::string& name : {std::string("a/b"), std::string("a?b"), std::string("a%2Fb"), std::string(200, 'a'),
                                    std::string("")})
        ASSERT_TRUE(r.command("stream " + id + " " + name));
    // Uses letters, a digit and the marks . _ ~ and -, all of which may stand in a path as they
    // are.
    ASSERT_TRUE(r.command("stream " + id + " ok.name_~-1"));
    // The stream the relay has no viewer for is refused; it is the only one tried.
    std::optional<nlohmann::json> refused = r.event("refused");
    ASSERT_TRUE(refused);
    // The first refusal the relay reports is for the good name, so none of the names before it was
    // tried.
    EXPECT_EQ(refused->at("path"), "/api/vantor-relay/v1/" + id + "/stream/ok.name_~-1");

    // One byte over 1 MiB (1048576), which ends the session.
    ASSERT_TRUE(r.command("big " + id + " 1048577"));
    EXPECT_TRUE(r.event("closed"));
}

TEST(NotchGatewayNotice, TheTestNoticeInEachLanguage) {
    // The whole message is compared here, so the two optional parts must be empty; the other
    // languages check only the body.
    EXPECT_EQ(NotchGateway::testNotice(AppLanguage::en, "Studio"),
              (PushMessage{"test", "Lintra", "Test: notifications from Studio arrive.", std::nullopt, std::nullopt}));
    EXPECT_EQ(NotchGateway::testNotice(AppLanguage::ru, "Studio").body, "Проверка: уведомления от Studio приходят.");
    // Begins with a Hebrew letter: no right-to-left mark in front.
    EXPECT_EQ(NotchGateway::testNotice(AppLanguage::he, "Studio").body, "בדיקה: ההתראות מ-Studio מגיעות.");
}

}  // namespace
}  // namespace notchGatewayTest
