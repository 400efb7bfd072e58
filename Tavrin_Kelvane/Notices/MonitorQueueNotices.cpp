// The monitor's side of the AI queue's notices: they go out through the owner's notices
// and the push notifier.

#include "LinkCore/RemoteIdentity.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Notices/QueueNoticeHooks.hpp"

void Monitor::postQueueNotices() {
    if (!queueNotices_) {
        queueNotices_ = std::make_unique<QueueNotices>(
            queueNoticeHooks(notices(), PushNotifier(), options_.now, [] { return RemoteIdentity::deviceName(); }));
    }
    queueNotices_->postQueueNotices(jobQueue_, simHealth_);
}
