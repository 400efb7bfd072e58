#include "helper/SmartctlWorker.hpp"

#include "Platform/Smartctl.hpp"
#include "VantorCore/Fans/FanHelperWire.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

SmartctlWorker::SmartctlWorker(std::string program, double deadline)
    : program_(std::move(program)), deadline_(deadline), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) throw std::runtime_error("eventfd failed");
    thread_ = std::thread([this] { work(); });
}

SmartctlWorker::~SmartctlWorker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    queued_.notify_all();
    thread_.join();
    ::close(wake_);
}

void SmartctlWorker::submit(std::uint64_t client, std::int64_t id, std::string disk) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(Job{client, id, std::move(disk)});
    }
    queued_.notify_one();
}

std::vector<SmartctlWorker::Done> SmartctlWorker::collect() {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof count);
    std::lock_guard guard(lock_);
    std::vector<Done> done;
    done.swap(done_);
    return done;
}

void SmartctlWorker::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock guard(lock_);
            queued_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Done done = perform(job);
        {
            std::lock_guard guard(lock_);
            done_.push_back(std::move(done));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }
}

SmartctlWorker::Done SmartctlWorker::perform(const Job& job) const {
    Done done{job.client, job.id, false, ""};
    const Bounded::Result result = Smartctl::run(program_, job.disk, deadline_);
    if (result.timedOut) {
        done.message = "smartctl did not finish in time";
        return done;
    }
    if (result.status < 0) {
        done.message = "smartctl could not be started";
        return done;
    }
    // smartctl indents its JSON; the reply line carries it compact.
    const nlohmann::json parsed = nlohmann::json::parse(result.output, nullptr, false);
    if (parsed.is_discarded()) {
        done.message = "smartctl gave no JSON";
        return done;
    }
    done.message = parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The whole reply must fit one line the application reads.
    if (nlohmann::json(done.message).dump().size() > FanHelperWire::longestLine - 128) {
        done.message = "smartctl's answer is too long";
        return done;
    }
    done.ok = true;
    return done;
}
