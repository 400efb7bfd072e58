#include "RemoteCore/LinkQueueIo.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <pthread.h>

namespace Remote {

LinkQueue::LinkQueue() : io_(std::make_shared<Io>()) {}

std::shared_ptr<LinkQueue> LinkQueue::make(std::string name) {
    std::shared_ptr<LinkQueue> queue(new LinkQueue());
    std::shared_ptr<Io> io = queue->io_;
    io->keep.emplace(io->context.get_executor());
    io->thread = std::thread([io, name = std::move(name)]() mutable {
        if (!name.empty()) ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
        io->context.run();
        io.reset();
    });
    return queue;
}

LinkQueue::~LinkQueue() {
    io_->keep.reset();
    io_->context.stop();
    if (io_->thread.joinable()) {
        if (io_->thread.get_id() == std::this_thread::get_id()) {
            io_->thread.detach();
        } else {
            io_->thread.join();
        }
    }
}

void LinkQueue::post(std::function<void()> work) { boost::asio::post(io_->context, std::move(work)); }

void LinkQueue::after(std::chrono::milliseconds delay, std::function<void()> work) {
    auto timer = std::make_shared<boost::asio::steady_timer>(io_->context, delay);
    timer->async_wait([timer, work = std::move(work)](const boost::system::error_code& error) {
        if (!error) work();
    });
}

bool LinkQueue::runsHere() const { return io_->thread.get_id() == std::this_thread::get_id(); }

}  // namespace Remote
