#pragma once
// The two notices that tell the owner the AI queue is stuck while nobody looks at it: a
// running job gone silent with other jobs waiting behind it, and the simulator service
// not answering while jobs that need simulators wait for it. Each is a local
// notification and a push to the paired devices. On every publication of the queue the
// shared monitor hands the queue and the simulator health to `postQueueNotices`, which
// posts what became true and withdraws what no longer is.
//
// Its state lives for the run and is not saved: after a restart the silent-job notices
// still shown are listed once, and those still valid are adopted instead of posted again.

#include "LinkCore/PushNotifier.hpp"
#include "Platform/Clock.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QueueNotices {
public:
    struct Hooks {
        // Local notifications: post one under an identifier, withdraw one, and list the
        // identifiers with a prefix of those still shown (answered later on this thread,
        // or never).
        std::function<void(const std::string& title, const std::string& body, const std::string& identifier)> post;
        std::function<void(const std::string& identifier)> remove;
        std::function<void(const std::string& prefix, std::function<void(const std::vector<std::string>&)> then)> list;
        // False when a listing asked now would never be answered.
        std::function<bool()> listingMayAnswer;
        PushNotifier pushes;
        // This machine's name in the pushes; asked when one is built.
        std::function<std::string()> macName;
        std::function<Date()> now;
    };

    explicit QueueNotices(Hooks hooks);

    // Called on the GUI thread with the queue and the simulator health about to be published.
    void postQueueNotices(const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health);

private:
    void postSimulatorStall(const std::vector<QueueTicket>& queue, const std::optional<SimHealth>& health, Date now);
    void askDelivered(std::int64_t behind, const std::vector<const QueueTicket*>& silent);
    void adoptDelivered(const std::vector<std::string>& identifiers, const std::set<std::string>& stillValid);
    void push(PushNotifier::Builder builder) const;

    Hooks hooks_;
    std::set<std::string> silentToldIDs_;
    bool deliveredAsked_ = false;
    bool deliveredRead_ = false;
    bool simulatorNoticeOut_ = false;
    // A listing answered after this object is gone finds it expired.
    std::shared_ptr<QueueNotices*> self_ = std::make_shared<QueueNotices*>(this);
};
