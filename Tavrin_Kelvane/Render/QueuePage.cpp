/*
 * Builds the data for a queue picture and turns it into a PNG. The two factories fill in a page,
 * and the drawing function branches on its shape: a section gets its inputs directly inside a
 * padded frame, while a window reads the run's monitor, so its data is published there first and
 * withdrawn when drawing ends.
 */
#include "Tavrin_Kelvane/Render/QueuePage.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/QueueView.hpp"
#include "Tavrin_Kelvane/Render/PaddedFrame.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"

#include <stdexcept>
#include <string>

namespace Render {

namespace {

// The popover's section: titled, opening the queue (here: nothing), at most five rows.
QueueSection::Inputs sectionInputs(const QueuePage& page) {
    return {page.queue, page.simHealth, true, [] {}, 5};
}

// What a window picture published on the monitor, emptied again however the picture ends.
class PublishedQueue {
public:
    PublishedQueue(Monitor& monitor, const QueuePage& page) : monitor_(monitor) {
        monitor_.showJobQueue(page.queue);
        monitor_.previewSimulators(page.simHealth, page.simulators);
    }
    ~PublishedQueue() {
        monitor_.showJobQueue({});
        monitor_.previewSimulators(std::nullopt, {});
    }
    PublishedQueue(const PublishedQueue&) = delete;
    PublishedQueue& operator=(const PublishedQueue&) = delete;

private:
    Monitor& monitor_;
};

}  // namespace

QueuePage QueuePage::section(std::vector<QueueTicket> queue, std::optional<SimHealth> simHealth) {
    // Shape and height keep their defaults here, and the height stays 0 because a section's height
    // follows from its width.
    QueuePage page;
    page.queue = std::move(queue);
    page.simHealth = std::move(simHealth);
    return page;
}

QueuePage QueuePage::window(int height, std::vector<QueueTicket> queue, std::vector<QueueRecord> history,
                            std::optional<SimHealth> simHealth, std::vector<SimLedger::Device> simulators) {
    // Starts as a section page to share the filling-in, so the shape has to be overwritten.
    QueuePage page = section(std::move(queue), std::move(simHealth));
    page.shape = Shape::window;
    page.history = std::move(history);
    page.simulators = std::move(simulators);
    page.height = height;
    return page;
}

Outcome drawQueuePage(RenderRun& run, std::string_view file, const std::optional<QueuePage>& found) {
    const std::string name(file);
    // Checked before anything is published, so an unknown name leaves the monitor as it was.
    if (!found) throw std::invalid_argument("no queue picture is named " + name);
    const QueuePage& page = *found;
    TavrinDesign::CaptureOptions shaping;
    if (page.shape == QueuePage::Shape::section) {
        // With the popover's margin round it, as the popover shows it.
        PaddedFrame holder(queueSectionMargin);
        auto* section = new QueueSection(sectionInputs(page));
        // The frame becomes the section's parent and so deletes it.
        holder.add(section);
        section->setInputs(sectionInputs(page), run.reference());
        shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
        // The margin counts on both sides: 332 + 2 * 14 = 360 wide. The 0 stands for the height
        // still to be worked out.
        shaping.size = QSize(queueSectionWidth + 2 * queueSectionMargin, 0);
        run.renderPNG(holder, name, shaping);
        return Outcome::drawn;
    }
    // Declared before the view, so it is destroyed after it: the view is gone by the time the
    // monitor is emptied, also when rendering throws.
    const PublishedQueue published(run.monitor(), page);
    QueueView view(run.monitor(), page.history);
    view.previewAt(run.reference());
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::exact;
    shaping.size = QSize(queueWindowWidth, page.height);
    run.renderPNG(view, name, shaping);
    return Outcome::drawn;
}

}  // namespace Render
