// Terminals a device opens on this machine: a plain "create", or a multiplexer terminal opened
// or started. The multiplexer's work is slow, so each link keeps its creations in request
// order and releases them strictly in that order; an answer for the device also waits while
// the host still owes answers to earlier creations, for at most `hostAnswerWait`, after which
// the link closes.
//
// The host answers a creation with "created", or with an "error" without a session when it
// could not make the terminal: either counts as the oldest outstanding creation's answer.

#include "TermCore/Gateway/RemoteGateway.hpp"

#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Gateway/AnswerWorkers.hpp"
#include "TermCore/Gateway/RemoteGatewayLink.hpp"
#include "VantorCore/Quillo/QuilloWire.hpp"

using namespace Remote;

namespace Term {

namespace {

TermMessage quilloError(std::string text) {
    TermMessage m = controlMessage("error");
    m.error = std::move(text);
    return m;
}

constexpr const char* unreadable = "quillo: the request could not be read";
constexpr const char* noClient = "quillo: qc is not installed on this Mac";

TermMessage createMessage(const std::string& address, const std::string& command, std::int64_t cols,
                          std::int64_t rows) {
    TermMessage m = controlMessage("create");
    m.cols = cols;
    m.rows = rows;
    m.command = command;
    m.title = "quillo " + address;
    return m;
}

}  // namespace

// A plain create is ready at once but still joins the list, so it cannot pass a multiplexer
// terminal that was asked for earlier and is still being prepared.
void RemoteGateway::create(Link& link, const TermMessage& message) {
    link.creations.push_back(std::make_shared<Creation>(Creation::toHost(message)));
    pumpCreations(link);
}

// Turns the request into one step: a create for the host, or an error for the device. Looking up
// the command happens here; just an observer's size is left to a worker.
void RemoteGateway::openQuillo(Link& link, const TermMessage& message) {
    auto creation = std::make_shared<Creation>();
    // The empty creation holds the request's place in the order. Having no step yet, it stops
    // pumpCreations from releasing anything behind it.
    link.creations.push_back(creation);
    std::optional<QuilloOpen> request = RemotePayload::payload<QuilloOpen>(message, {});
    std::optional<std::string> client = multiplexer.clientPath ? multiplexer.clientPath() : std::nullopt;
    std::optional<std::string> command;
    if (request && client && multiplexer.attachCommand)
        command = multiplexer.attachCommand(request->address, request->observe, client);
    // The order of these tests decides which error the device sees. A missing attachCommand
    // callback ends in the same "no such" error as an address it does not accept.
    if (!request) *creation = Creation::toDevice(quilloError(unreadable));
    else if (!client) *creation = Creation::toDevice(quilloError(noClient));
    else if (!command) *creation = Creation::toDevice(quilloError("no such quillo terminal"));
    else if (!request->observe)
        *creation = Creation::toHost(createMessage(request->address, *command, request->cols, request->rows));
    else {
        // An observer sees the terminal at its own size, when the multiplexer says it.
        prepare(link, creation, [terminals = quilloTerminals, request = *request, command = *command] {
            // The device's size is the fallback. Asked for 80x24, a terminal reported at 120x40
            // gives 120x40; one that is not listed, or has a missing or zero side, leaves 80x24.
            std::int64_t cols = request.cols, rows = request.rows;
            for (const QuilloTerminal& t : terminals ? terminals(3.0) : std::vector<QuilloTerminal>{}) {
                if (t.address != request.address) continue;
                if (t.cols && t.rows && *t.cols > 0 && *t.rows > 0) {
                    cols = *t.cols;
                    rows = *t.rows;
                }
                break;
            }
            return Creation::toHost(createMessage(request.address, command, cols, rows));
        });
        // No pump here: prepare pumps when the size is known.
        return;
    }
    pumpCreations(link);
}

void RemoteGateway::newQuillo(Link& link, const TermMessage& message) {
    auto creation = std::make_shared<Creation>();
    link.creations.push_back(creation);
    std::optional<QuilloNew> request = RemotePayload::payload<QuilloNew>(message, {});
    if (!request) {
        *creation = Creation::toDevice(quilloError(unreadable));
        pumpCreations(link);
        return;
    }
    // The multiplexer's callbacks are copied into the job, so the worker does not read the
    // gateway's members while the queue may be using them.
    prepare(link, creation, [multiplexer = multiplexer, request = *request] {
        Multiplexer::Started started = multiplexer.run ? multiplexer.run(request.agent) : Multiplexer::Started{};
        // Without an address the multiplexer's own reason is passed on. With no reason either, as
        // when there is no run callback, the device is told that qc is not installed.
        if (!started.address)
            return Creation::toDevice(quilloError(started.failure ? "quillo: " + *started.failure : noClient));
        std::optional<std::string> client = multiplexer.clientPath ? multiplexer.clientPath() : std::nullopt;
        std::optional<std::string> command =
            multiplexer.attachCommand ? multiplexer.attachCommand(*started.address, false, client) : std::nullopt;
        if (!command)
            return Creation::toDevice(quilloError("quillo: qc gave an address Kelvane cannot use: " + *started.address));
        return Creation::toHost(createMessage(*started.address, *command, request.cols, request.rows));
    });
}

// Runs `work` on a worker, then fills in the creation and pumps on the queue, where the link's
// state is changed. `work` must therefore bring along what it needs and not touch the link.
void RemoteGateway::prepare(Link& link, const std::shared_ptr<Creation>& creation, std::function<Creation()> work) {
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    // The link must still be in links_: operator[] would otherwise add an empty record for it.
    std::weak_ptr<Link> weakLink = links_[&link];
    std::weak_ptr<Creation> weakCreation = creation;
    workers_->post([weak, weakLink, weakCreation, queue = std::weak_ptr<LinkQueue>(queue_), work = std::move(work)] {
        Creation done = work();
        std::shared_ptr<LinkQueue> q = queue.lock();
        if (!q) return;
        q->post([weak, weakLink, weakCreation, done = std::move(done)] {
            std::shared_ptr<RemoteGateway> self = weak.lock();
            std::shared_ptr<Link> l = weakLink.lock();
            std::shared_ptr<Creation> c = weakCreation.lock();
            // Locking is not enough, because linkClosed keeps the record alive for a moment after
            // taking it out of links_. The creation itself expires once the link's list is
            // cleared.
            if (!self || !l || !c || !self->links_.count(l.get())) return;
            *c = done;
            self->pumpCreations(*l);
        });
    });
}

// Releases creations from the front and stops at the first that cannot go yet. Creations for the
// host follow one another without waiting for its answers; an answer for the device waits until
// hostCreates is 0.
void RemoteGateway::pumpCreations(Link& link) {
    while (!link.creations.empty()) {
        Creation& first = *link.creations.front();
        if (!first.step) return;  // still being prepared
        if (first.step->to == Creation::Step::To::device) {
            if (link.hostCreates > 0) {
                armHostWait(link);  // it must not overtake the host's answers
                return;
            }
            reply(link, first.step->message);
            link.creations.pop_front();
            continue;
        }
        if (!link.local) {
            // Turned into an answer for the device and looked at again, so it too waits its turn
            // behind answers the host still owes.
            first = Creation::toDevice(quilloError("create: the terminal host is not connected"));
            continue;
        }
        link.local->send(TermFrame::control(first.step->message));
        ++link.hostCreates;
        link.creations.pop_front();
    }
}

void RemoteGateway::armHostWait(Link& link) {
    // While a wait is running, further calls do not extend it: the limit counts from the first
    // blocked answer.
    if (link.hostWaitArmed) return;
    link.hostWaitArmed = true;
    // A scheduled wait is not cancelled but outdated. Armed as 5, it is moved to 6 by hostAnswered
    // and a new wait becomes 7; when the timer of 5 fires, the numbers differ and it does nothing.
    const std::uint64_t generation = ++link.hostWaitGeneration;
    std::weak_ptr<Link> weakLink = links_[&link];
    schedule(options_.hostAnswerWait, [weakLink, generation](RemoteGateway& self) {
        std::shared_ptr<Link> l = weakLink.lock();
        if (!l || !self.links_.count(l.get()) || !l->hostWaitArmed || l->hostWaitGeneration != generation) return;
        l->hostWaitArmed = false;
        l->creations.clear();
        l->channel->close();
    });
}

// Counts one answer from the host. With none owed it returns, so an unrelated error does not take
// the count below zero. Going from 2 to 1 leaves the wait running; reaching 0 ends it.
void RemoteGateway::hostAnswered(Link& link) {
    if (link.hostCreates == 0) return;
    if (--link.hostCreates == 0) {
        link.hostWaitArmed = false;
        ++link.hostWaitGeneration;
    }
    pumpCreations(link);
}

}  // namespace Term
