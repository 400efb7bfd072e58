/*
 * Takes flow events and commands, keeps the day book and known owners on disk, and reports health.
 * An event first passes the self-test filters, then the flow handler, whose outcome decides what
 * is saved and said. The known owners live in known_ until the book is made and in the book from
 * then on, so code that touches them asks first whether there is a book. The owner polls
 * selfTestDue() and calls checkSelfTest() to finish a self-test.
 */
#include "VantorCore/NetTrail/NetTrailRecorder.hpp"

#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailSaving.hpp"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

bool isLoopback(const NetAddress& address) {
    static const NetAddress v6 = *NetAddress::parse("::1");
    return address == v6 || address.description().starts_with("127.");
}

}  // namespace

// flows_ holds a reference to matcher_ and a lambda over this: matcher_ must be declared before
// it, and the recorder must stay at its address.
NetTrailRecorder::NetTrailRecorder(Setup setup, Say say)
    : say_(std::move(say)),
      key_(std::move(setup.key)),
      startDay_(std::move(setup.day)),
      knownIsNew_(setup.knownIsNew),
      known_(std::move(setup.known)),
      matcher_(std::move(setup.names)),
      flows_([this](Date first) { return makeBook(first); }, std::move(setup.table), matcher_,
             std::move(setup.findSession), setup.rules),
      attributionCounters_(std::move(setup.attributionCounters)),
      selfTestProgram_(std::move(setup.selfTestProgram)),
      health_(std::move(setup.health)),
      ownPid_(static_cast<std::int32_t>(::getpid())) {
    if (startDay_) flows_.bookAt(startDay_->updated);
}

// Moves startDay_ and known_ into the book, so neither may be read once the book exists.
NetTrailBook NetTrailRecorder::makeBook(Date first) {
    if (startDay_) return NetTrailBook(std::move(*startDay_), std::move(known_), NetTrailSaving::storedDay);
    // A table made now starts its learning period with the first event.
    if (knownIsNew_) known_.learningSince = first;
    std::string key = NetTrailFiles::dayString(first);
    NetTrailDay day = NetTrailSaving::storedDay(key).value_or(NetTrailDay::opened(key, first));
    return NetTrailBook(std::move(day), std::move(known_), NetTrailSaving::storedDay);
}

void NetTrailRecorder::flow(const NetTrailFlowEvent& event) {
    const bool closed = event.kind == NetTrailFlowEvent::Kind::closed;
    // Comes before the set-aside test, so that later events of the child's flows still reach the
    // running check.
    if (selfTest_ && selfTest_->isChilds(event.pid, event.epid)) {
        if (event.address) {
            std::int32_t proto = event.proto == NetTrailFlowEvent::udp ? NetTrailFlowEvent::udp : NetTrailFlowEvent::tcp;
            selfTest_->see({event.pid, *event.address, event.port, event.tx, proto});
        }
        if (closed) setAside_.erase(event.source);
        else setAside_.insert(event.source);
        return;
    }
    if (setAside_.count(event.source)) {
        if (closed) setAside_.erase(event.source);
        return;
    }
    // The self-test's listeners accept the child's connections in this process: that end
    // of its traffic stays out of the trail too. The accepted sockets may close before
    // their holder is looked for, so a loopback flow of no known process counts as theirs.
    if (selfTest_ && (event.pid == ownPid_ || (event.pid == 0 && event.address && isLoopback(*event.address)))) {
        // A source first seen at its close is not kept, as no later event would remove it.
        if (!closed) setAside_.insert(event.source);
        return;
    }
    NetTrailFlows::Outcome outcome = flows_.handle(event);
    // Saved here because save() below writes only the book's current day.
    if (outcome.finished) {
        NetTrailSaving::saveDay(*outcome.finished);
        NetTrailFiles::prune(event.at, NetTrailFiles::days());
    }
    if (outcome.alert) {
        say_({NetTrailMessage::Kind::alert, {}, *outcome.alert, {}});
        save(true);
    } else if (outcome.booked || outcome.finished) {
        save(false);
    }
}

void NetTrailRecorder::command(const NetTrailCommand& command) {
    NetTrailBook* book = flows_.book();
    switch (command.kind) {
        case NetTrailCommand::Kind::expect:
        case NetTrailCommand::Kind::unexpect: {
            bool on = command.kind == NetTrailCommand::Kind::expect;
            if (book) {
                book->expect(command.owner, on);
            } else if (!on) {
                // With no book yet the list is edited directly; the search below keeps an owner
                // from being added twice.
                std::erase(known_.expected, command.owner);
            } else if (std::find(known_.expected.begin(), known_.expected.end(), command.owner) == known_.expected.end()) {
                known_.expected.push_back(command.owner);
            }
            break;
        }
        case NetTrailCommand::Kind::restartLearning:
            if (book) {
                book->restartLearning(Clock::now());
            } else {
                known_.learningSince = Clock::now();
                // Otherwise makeBook() would overwrite this start with the time of the first
                // event.
                knownIsNew_ = false;
            }
            break;
        case NetTrailCommand::Kind::selfTest: startSelfTest(); break;
        case NetTrailCommand::Kind::reload: break;
    }
    save(true);
}

void NetTrailRecorder::save(bool force) {
    double now = Clock::monotonicSeconds();
    // After a save at 100 s, an unforced call at 159 s returns and one at 160 s writes. Forced
    // saves restart the interval too.
    if (!force && lastSave_ && now - *lastSave_ < saveEvery) return;
    lastSave_ = now;
    saveNow();
}

void NetTrailRecorder::saveNow() {
    if (const NetTrailBook* book = flows_.book()) {
        NetTrailSaving::saveDay(book->day());
        NetTrailSaving::saveKnown(book->known(), key_);
    } else {
        NetTrailSaving::saveKnown(known_, key_);
    }
}

NetTrailHealth::State NetTrailRecorder::normalState() const {
    return flows_.table() && key_ ? NetTrailHealth::State::ok : NetTrailHealth::State::degraded;
}

void NetTrailRecorder::reportHealth() {
    health_.updated = Clock::now();
    // Below 20 lookups the counters are left to add up: 12 now and 10 more by the next report are
    // judged together as 22.
    if (std::int64_t asked = matcher_.asked(); asked >= 20) {
        health_.hashedShare = static_cast<double>(matcher_.hashed()) / static_cast<double>(asked);
        health_.namedShare = static_cast<double>(matcher_.named()) / static_cast<double>(asked);
        // Of 40 lookups, 3 hashed give 0.075, degraded; 4 give 0.1, ok. An unavailable state is
        // not lifted by good shares.
        if (health_.names != NetTrailHealth::State::unavailable)
            health_.names = *health_.hashedShare < 0.1 ? NetTrailHealth::State::degraded : NetTrailHealth::State::ok;
        matcher_.resetCounters();
    }
    if (attributionCounters_) {
        auto [asked, unknownChain] = attributionCounters_();
        health_.takeAttribution(asked, unknownChain);
    }
    NetTrailFiles::write(health_, NetTrailFiles::health());
    say_({NetTrailMessage::Kind::health, health_, {}, {}});
}

void NetTrailRecorder::coverage(std::size_t total, std::size_t covered) {
    if (total < 5) return;
    health_.coverage = static_cast<double>(covered) / static_cast<double>(total);
    // 7 of 10 give 0.7 and the note "coverage 70 %"; 8 of 10 pass. The note is added only on
    // leaving ok, so repeated poor checks don't pile up notes.
    if (*health_.coverage < 0.8 && health_.collector == NetTrailHealth::State::ok) {
        health_.collector = NetTrailHealth::State::degraded;
        char line[64];
        std::snprintf(line, sizeof line, "coverage %.0f %%", *health_.coverage * 100);
        health_.detail.push_back(line);
    }
}

void NetTrailRecorder::startSelfTest() {
    if (selfTest_) return;  // one at a time
    try {
        // When this throws, selfTest_ stays empty and a later command can try again.
        selfTest_ = std::make_unique<NetTrailSelfTestRun>(selfTestProgram_);
    } catch (const NetTrailSelfTestError& e) {
        markSelfTestNotRun(health_, e.what());
        reportHealth();
    }
}

std::optional<double> NetTrailRecorder::selfTestDue() const {
    return selfTest_ ? std::optional(selfTest_->due()) : std::nullopt;
}

void NetTrailRecorder::checkSelfTest() {
    if (!selfTest_ || Clock::monotonicSeconds() < selfTest_->due()) return;
    std::vector<std::string> failures = selfTest_->check();
    // Read before the reset, which destroys the run. Flows of the test still open then are held
    // back by setAside_ until they close.
    std::size_t probes = selfTest_->expected().size();
    selfTest_.reset();
    markSelfTest(health_, failures, probes, normalState(), Clock::now());
    save(true);
    reportHealth();
}
