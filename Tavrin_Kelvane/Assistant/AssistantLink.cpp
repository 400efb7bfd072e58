/*
 * Runs the assistant integration's slow work off the GUI thread and brings the results back to it.
 * Status reads go through the serial queue, while the toggle and the start-up refresh go through
 * inBackground; both post to receiver_ under the lock in Shared. There status_ and connecting_
 * change and the hooks are called, so these two fields need no lock of their own.
 */
#include "Tavrin_Kelvane/Assistant/AssistantLink.hpp"

#include "Platform/AppRoots.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <QMetaObject>

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// What the background threads share with this object: where to post, while it lives.
struct AssistantLink::Shared {
    // Held across both the receiver check and the posting, so the destructor can't clear the
    // pointer between the two.
    std::mutex mutex;
    QObject* receiver = nullptr;
};

AssistantLink::AssistantLink(Hooks hooks) : hooks_(std::move(hooks)), shared_(std::make_shared<Shared>()) {
    if (!hooks_.now) hooks_.now = [] { return Clock::now(); };
    if (!hooks_.setup) hooks_.setup = [] { return Integration::Setup::current(); };
    shared_->receiver = &receiver_;
}

AssistantLink::~AssistantLink() {
    std::lock_guard lock(shared_->mutex);
    shared_->receiver = nullptr;
}

void AssistantLink::inBackground(std::function<std::function<void()>()> work) {
    auto run = [shared = shared_, work = std::move(work)] {
        std::function<void()> then = work();
        std::lock_guard lock(shared->mutex);
        // Posted while the receiver lives; once it is gone, its posted work goes with it.
        if (shared->receiver) QMetaObject::invokeMethod(shared->receiver, std::move(then), Qt::QueuedConnection);
    };
    try {
        std::thread(std::move(run)).detach();
    } catch (const std::system_error&) {
        run();  // no thread to spare: the work runs here, its result still arrives later
    }
}

void AssistantLink::publish(Integration::Status status) {
    // An unchanged status calls no hook; the first one always counts as a change, because status_
    // is still empty.
    if (status_ == status) return;
    status_ = std::move(status);
    if (hooks_.statusChanged) hooks_.statusChanged();
}

void AssistantLink::refresh() {
    // exchange returns the old value, so a second request stops here while one is waiting.
    if (readWaiting_.exchange(true)) return;
    reads_.async([this, shared = shared_, setup = hooks_.setup()] {
        // Cleared before the read begins, not after it: a request made during the read queues
        // another one, which sees changes the current read may have missed.
        readWaiting_ = false;
        Integration::Status status = Integration::status(setup);
        std::lock_guard lock(shared->mutex);
        if (!shared->receiver) return;
        QMetaObject::invokeMethod(shared->receiver, [this, status = std::move(status)] { publish(status); },
                                  Qt::QueuedConnection);
    });
}

void AssistantLink::readNow() { publish(Integration::status(hooks_.setup())); }

void AssistantLink::toggle(const std::optional<std::filesystem::path>& tool) {
    if (!tool || connecting_) return;
    // The direction is fixed at the call. With no status read yet this is false, so the toggle
    // connects.
    const bool on = status_ && status_->connected();
    connecting_ = true;
    if (hooks_.connectingChanged) hooks_.connectingChanged();
    inBackground([this, on, executable = tool->string(), setup = hooks_.setup()] {
        const std::vector<std::string> lines = on ? Integration::disconnect(setup) : Integration::connect(executable, setup);
        Integration::Status status = Integration::status(setup);
        return [this, on, lines, status] {
            // Back on the GUI thread. The flag falls before publish, so a statusChanged hook
            // already sees the toggle as finished.
            connecting_ = false;
            if (hooks_.connectingChanged) hooks_.connectingChanged();
            publish(status);
            VantorStore::log(VantorStore::Action{hooks_.now(), "owner", on ? "disconnect" : "connect", 0, "Claude",
                                                 Text::joined(lines, "; ")});
        };
    });
}

bool AssistantLink::refreshHooksAtStart(const std::string& programPath) {
    const std::vector<std::string> roots = SelfUpdate::defaultRoots();
    const std::optional<std::string> release = SelfUpdate::installedRelease(programPath, roots);
    if (!release && !installed(programPath)) return false;
    // The lambda takes copies and not `this`, so the work can go on after this object is gone.
    inBackground([places = hooks_.setup().places, release, roots] {
        // The link first: the refresh leaves the hooks alone while the link leads nowhere.
        if (release) Integration::relinkFromOldName(*release, places.linkPath, roots);
        Integration::refreshHooks(places);
        return [] {};
    });
    return true;
}

bool AssistantLink::installed(const std::string& programPath) { return AppRoots::rootOf(programPath).has_value(); }
