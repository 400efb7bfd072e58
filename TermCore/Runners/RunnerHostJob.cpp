// A guest job's link: its output kept in rings and sent under the window of four frames,
// taken up again on a new link after the offsets the sending machine has.

#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Runners/RunnerHostJob.hpp"

#include <algorithm>
#include <chrono>

bool GuestJobState::takePlace(std::unique_lock<std::mutex>& lock, int g) {
    while (inFlight >= RunnerStream::window && generation == g && channel)
        changed.wait_for(lock, std::chrono::seconds(1));
    return generation == g && channel;
}

void GuestJobState::sendCounted(Term::TermFrame frame, int g, std::function<void()> after) {
    ++inFlight;
    channel->send(std::move(frame), [weak = weak_from_this(), g, after = std::move(after)] {
        std::shared_ptr<GuestJobState> job = weak.lock();
        if (!job) return;
        {
            std::lock_guard lock(job->mutex);
            if (after) after();
            if (job->generation == g && job->inFlight > 0) --job->inFlight;
        }
        job->changed.notify_all();
    });
}

void GuestJobState::output(std::string_view bytes, RunnerStream::Kind kind) {
    std::unique_lock lock(mutex);
    (kind == RunnerStream::Kind::out ? out : err).append(bytes);
    const int g = generation;
    const std::string stream = RunnerStream::id(start.id, kind);
    for (std::size_t at = 0; at < bytes.size(); at += RunnerStream::chunkBytes) {
        if (!takePlace(lock, g)) return;  // kept in the ring for a reattach
        sendCounted(Term::TermFrame::output(stream, std::string(bytes.substr(at, RunnerStream::chunkBytes))), g);
    }
}

void GuestJobState::attach(std::shared_ptr<Remote::SecureChannel> link, std::int64_t outOffset, std::int64_t errOffset) {
    {
        std::lock_guard lock(mutex);
        channel = std::move(link);
        ++generation;
        inFlight = 0;
        OutputRing::Since o = out.since(outOffset), e = err.since(errOffset);
        if (o.skipped > 0 || e.skipped > 0)
            channel->send(Term::TermFrame::control(
                RemotePayload::message(RemoteOp::jobGap, RunnerJobGap{start.id, o.skipped, e.skipped})));
        for (auto [kind, bytes] : {std::pair{RunnerStream::Kind::out, &o.bytes}, std::pair{RunnerStream::Kind::err, &e.bytes}})
            for (std::size_t at = 0; at < bytes->size(); at += RunnerStream::chunkBytes)
                channel->send(Term::TermFrame::output(RunnerStream::id(start.id, kind), bytes->substr(at, RunnerStream::chunkBytes)));
    }
    changed.notify_all();
}

void GuestJobState::detach() {
    {
        std::lock_guard lock(mutex);
        channel.reset();
        ++generation;
    }
    changed.notify_all();
}

void GuestJobState::sendControl(const Term::TermMessage& message) {
    std::lock_guard lock(mutex);
    if (channel) channel->send(Term::TermFrame::control(message));
}
