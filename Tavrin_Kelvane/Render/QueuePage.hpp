#pragma once
// One picture of the AI queue, as data: either the popover's queue section over a list of
// tickets, or the queue window over the run's monitor with the tickets, the simulator
// service's health and the simulators published on it and finished jobs of its own.
// Drawing a window picture publishes those on the monitor and empties them again after.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace Render {

struct QueuePage {
    enum class Shape {
        section,  // 332 wide, as high as its rows
        window,   // 460 wide, `height` high
    };

    Shape shape = Shape::section;
    std::vector<QueueTicket> queue;
    // The section's simulator service; in the window, the one published.
    std::optional<SimHealth> simHealth;
    // The window only: the simulators published, and the finished jobs shown (none is an
    // empty list, never the stored history).
    std::vector<SimLedger::Device> simulators;
    std::vector<QueueRecord> history;
    int height = 0;

    static QueuePage section(std::vector<QueueTicket> queue, std::optional<SimHealth> simHealth = std::nullopt);
    static QueuePage window(int height, std::vector<QueueTicket> queue, std::vector<QueueRecord> history,
                            std::optional<SimHealth> simHealth = std::nullopt,
                            std::vector<SimLedger::Device> simulators = {});
};

inline constexpr int queueSectionWidth = 332;
// The popover's margin round its sections.
inline constexpr int queueSectionMargin = 14;
inline constexpr int queueWindowWidth = 460;

// The pages of the queue pictures and of the wait reasons and remote jobs, by file name;
// none for another name. Their dates count back from `reference`.
std::optional<QueuePage> queuePage(std::string_view file, Date reference);
std::optional<QueuePage> queueWhyPage(std::string_view file, Date reference);

// Draws `page` as `file`, its ages counted from the run's reference time. Throws
// std::invalid_argument when there is no page (a name of another group's).
Outcome drawQueuePage(RenderRun& run, std::string_view file, const std::optional<QueuePage>& page);

}  // namespace Render
