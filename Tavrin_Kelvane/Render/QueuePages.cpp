// The AI queue in the popover and in its window: empty, normal, long, with a job gone
// silent, and with the simulator service not answering. Each picture stages its own
// copies of the demonstration queue.
#include "Tavrin_Kelvane/Render/DemoQueue.hpp"
#include "Tavrin_Kelvane/Render/QueuePage.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"

#include <string>

namespace Render {

namespace {

// The additional tickets go behind the usual ones, whose places in the list stay the same.
std::vector<QueueTicket> longQueue(Date reference) {
    std::vector<QueueTicket> queue = DemoQueue::tickets(reference);
    for (QueueTicket& more : DemoQueue::moreTickets(reference)) queue.push_back(std::move(more));
    return queue;
}

std::vector<QueueTicket> silentQueue(Date reference) {
    std::vector<QueueTicket> queue = DemoQueue::tickets(reference);
    // Changes the first ticket, so the demonstration queue must not be empty. The silence, 740
    // seconds or 12 minutes 20, stays well below the limit of 7200 seconds, two hours.
    queue[0].silentSeconds = 740;
    queue[0].limitSeconds = 7200;
    return queue;
}

std::vector<QueueRecord> silentHistory(Date reference) {
    std::vector<QueueRecord> history = DemoQueue::sampleHistory(reference);
    // The timed-out record is made from the first one before the insertion moves anything;
    // afterwards that first record stands second.
    history.insert(history.begin(),
                   DemoQueue::endedOtherwise(history[0], "limited", "xcodebuild test -only-testing:UITests",
                                             QueueRecord::Result::timedOut, 143, 600, reference));
    return history;
}

std::vector<QueueTicket> simulatorQueue(Date reference) {
    std::vector<QueueTicket> queue = DemoQueue::tickets(reference);
    // Only the second ticket is given the simulator need, so the queue must hold at least two.
    queue[1].needs = std::vector<std::string>{"simulator"};
    return queue;
}

std::vector<QueueRecord> simulatorHistory(Date reference) {
    // Kept apart from the result because it is used twice: its first two records are the models
    // for the new ones, and then the whole sample is appended. What was sample[0] ends up at index
    // 2.
    const std::vector<QueueRecord> sample = DemoQueue::sampleHistory(reference);
    std::vector<QueueRecord> history{
        DemoQueue::endedOtherwise(sample[1], "silent", "scripts/tour.sh he", QueueRecord::Result::stoppedSilent, 143,
                                  300, reference),
        DemoQueue::endedOtherwise(sample[0], "sim", "xcrun simctl status_bar booted override --time 9:41",
                                  QueueRecord::Result::simulatorDown, 143, 420, reference),
    };
    history.insert(history.end(), sample.begin(), sample.end());
    return history;
}

}  // namespace

// The popover and window pictures of one situation share a queue builder, so they show the same
// tickets. Each call builds its lists afresh, and a change made for one picture can't reach
// another.
std::optional<QueuePage> queuePage(std::string_view file, Date reference) {
    using DemoQueue::sampleHistory;
    using DemoQueue::tickets;
    if (file == "menu-queue.png") return QueuePage::section(tickets(reference));
    if (file == "queue-empty.png") return QueuePage::window(260, {}, {});
    if (file == "queue.png") return QueuePage::window(380, tickets(reference), sampleHistory(reference));
    if (file == "menu-queue-long.png") return QueuePage::section(longQueue(reference));
    if (file == "queue-long.png") return QueuePage::window(520, longQueue(reference), sampleHistory(reference));
    if (file == "menu-queue-silent.png") return QueuePage::section(silentQueue(reference));
    if (file == "queue-silent.png") return QueuePage::window(420, silentQueue(reference), silentHistory(reference));
    // Built only once the names that need no health report have returned; the two simulator
    // pictures below share it.
    const SimHealth down = DemoQueue::simulatorsDown(reference);
    if (file == "menu-queue-simulators.png") return QueuePage::section(simulatorQueue(reference), down);
    if (file == "queue-simulators.png")
        return QueuePage::window(460, simulatorQueue(reference), simulatorHistory(reference), down);
    return std::nullopt;
}

// The same reference time dates the tickets here and is what the drawing counts ages from, so the
// ages shown don't depend on how long the run has taken. A name without a page arrives as an empty
// optional, on which the drawing throws.
Outcome queuePages(RenderRun& run, std::string_view file) {
    return drawQueuePage(run, file, queuePage(file, run.reference()));
}

}  // namespace Render
