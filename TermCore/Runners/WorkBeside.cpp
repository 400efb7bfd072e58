/*
 * Lends callers one detached thread, so that two pieces of work can overlap. `together` offers the
 * pair to the helper and, when refused, runs both in turn. The handover goes through `work_` and
 * `done_`, both guarded by one mutex.
 */
#include "TermCore/Runners/WorkBeside.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace WorkBeside {
namespace {

class Helper {
public:
    // False when the helper is busy with another caller's work.
    bool tryRun(const std::function<void()>& beside, const std::function<void()>& here) {
        {
            std::lock_guard lock(mutex_);
            // `work_` stays set from the handover until its caller clears it, so it doubles as the
            // busy mark. Work that calls `together` again is refused here and runs its pair itself
            // instead of waiting for itself.
            if (work_) return false;
            work_ = &beside;
            done_ = false;
            failure_ = nullptr;
        }
        handed_.notify_one();
        std::exception_ptr mine;
        try {
            here();
        } catch (...) {
            // Held back, since leaving now would end the life of what `beside` refers to while the
            // helper may still use it.
            mine = std::current_exception();
        }
        std::exception_ptr theirs;
        {
            // Always waited for: the helper works on the caller's bytes.
            std::unique_lock lock(mutex_);
            finished_.wait(lock, [&] { return done_; });
            theirs = failure_;
            work_ = nullptr;
        }
        // When both pieces failed, the exception of `here` is dropped.
        if (theirs) std::rethrow_exception(theirs);
        if (mine) std::rethrow_exception(mine);
        return true;
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // `done_` keeps the helper from running the same work twice before its caller has
            // woken and cleared `work_`.
            handed_.wait(lock, [&] { return work_ && !done_; });
            const std::function<void()>* work = work_;
            // Unlocked while working, so other callers learn at once that the helper is busy.
            lock.unlock();
            std::exception_ptr failure;
            try {
                (*work)();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            failure_ = failure;
            done_ = true;
            finished_.notify_one();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable handed_;
    std::condition_variable finished_;
    const std::function<void()>* work_ = nullptr;  // the caller's, while it waits
    bool done_ = false;
    std::exception_ptr failure_;
};

// Never destroyed: callers may still use it while the program's statics go.
Helper* helper() {
    // Made once, even when several threads arrive together. If the thread cannot be started, the
    // null result is kept too and later calls do not try again.
    static Helper* made = [] {
        auto* h = new Helper();
        try {
            std::thread([h] {
                ::pthread_setname_np(::pthread_self(), "work-beside");
                h->serve();
            }).detach();
        } catch (const std::system_error&) {
            delete h;
            return static_cast<Helper*>(nullptr);
        }
        return h;
    }();
    return made;
}

}  // namespace

void together(const std::function<void()>& beside, const std::function<void()>& here) {
    Helper* h = helper();
    if (h && h->tryRun(beside, here)) return;
    // `beside` goes first, so its exception is still the one thrown.
    beside();
    here();
}

}  // namespace WorkBeside
