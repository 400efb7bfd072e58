// Why waiting jobs wait (the simulators outside any job, then eight other reasons, one
// picture each), jobs sent to another Mac beside one that Mac lost, and a guest job of
// another Mac. Each picture stages its own copies of the demonstration queue.
#include "Tavrin_Kelvane/Render/DemoQueue.hpp"
#include "Tavrin_Kelvane/Render/QueuePage.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "VantorCore/Queue/WaitReason.hpp"

#include <array>
#include <string>

namespace Render {

namespace {

// The reasons with a numbered picture, in their numbers' order. The simulator service's
// own reason has no picture; the simulators outside any job have one of their own.
constexpr std::array<std::string_view, 8> numberedReasons{
    WaitReason::running, WaitReason::settling, WaitReason::cpu,  WaitReason::thermal,
    WaitReason::memory,  WaitReason::disk,     WaitReason::load, WaitReason::simulatorCap,
};

// The second ticket waits for `reason`, counted twice.
void waitsFor(QueueTicket& ticket, std::string_view reason) {
    ticket.waitReason = std::string(reason);
    ticket.waitCount = 2;
}

std::vector<QueueTicket> outsideSimulatorsQueue(Date reference) {
    std::vector<QueueTicket> queue = DemoQueue::tickets(reference);
    waitsFor(queue[1], WaitReason::outsideSimulators);
    return queue;
}

std::vector<QueueTicket> reasonQueue(std::size_t number, Date reference) {
    std::vector<QueueTicket> queue = DemoQueue::tickets(reference);
    queue.resize(2);
    waitsFor(queue[1], numberedReasons[number]);
    return queue;
}

std::vector<QueueTicket> remoteQueue(Date reference) {
    const std::vector<QueueTicket> three = DemoQueue::tickets(reference);
    QueueTicket sent = three[0];
    sent.runner = "air";
    sent.runnerName = "MacBook Air";
    sent.remoteState = RemoteState::running;
    sent.remoteOK = true;
    sent.remotePaused = "owner";
    QueueTicket mayGo = three[2];
    mayGo.remoteOK = true;
    return {sent, DemoQueue::lostJob(reference), three[1], mayGo};
}

std::vector<QueueRecord> remoteHistory(Date reference) {
    std::vector<QueueRecord> history = DemoQueue::sampleHistory(reference);
    history[0].runnerName = "MacBook Air";
    return history;
}

std::vector<QueueTicket> guestQueue(Date reference) {
    std::vector<QueueTicket> queue = DemoQueue::tickets(reference);
    queue[0].guest = "Mac mini";
    queue[0].remotePaused = "heat";
    return queue;
}

// The number of a "menu-queue-why-<n>.png" picture.
std::optional<std::size_t> reasonNumber(std::string_view file) {
    constexpr std::string_view prefix = "menu-queue-why-";
    constexpr std::string_view suffix = ".png";
    if (file.size() != prefix.size() + 1 + suffix.size() || !file.starts_with(prefix) || !file.ends_with(suffix))
        return std::nullopt;
    const char digit = file[prefix.size()];
    if (digit < '0' || digit >= '0' + static_cast<int>(numberedReasons.size())) return std::nullopt;
    return static_cast<std::size_t>(digit - '0');
}

}  // namespace

std::optional<QueuePage> queueWhyPage(std::string_view file, Date reference) {
    if (file == "menu-queue-why.png") return QueuePage::section(outsideSimulatorsQueue(reference));
    if (file == "queue-why.png")
        return QueuePage::window(520, outsideSimulatorsQueue(reference), DemoQueue::sampleHistory(reference),
                                 std::nullopt, DemoQueue::simulators(reference));
    if (const std::optional<std::size_t> number = reasonNumber(file))
        return QueuePage::section(reasonQueue(*number, reference));
    if (file == "menu-queue-remote.png") return QueuePage::section(remoteQueue(reference));
    if (file == "menu-queue-guest.png") return QueuePage::section(guestQueue(reference));
    if (file == "queue-remote.png") return QueuePage::window(460, remoteQueue(reference), remoteHistory(reference));
    return std::nullopt;
}

Outcome queueWhyPages(RenderRun& run, std::string_view file) {
    return drawQueuePage(run, file, queueWhyPage(file, run.reference()));
}

}  // namespace Render
