// The pictures of why jobs wait and of jobs on other Macs: which ticket each page changes
// and how (every page from the untouched demonstration queue), and every page drawn in
// the catalogue's order at its size with the monitor's queue and simulators empty again
// afterwards. Renders go to build/tests/renders/render-<page>-<light|dark>.png.

#include "RenderFixture.hpp"
#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "Tavrin_Kelvane/Render/DemoQueue.hpp"
#include "Tavrin_Kelvane/Render/QueuePage.hpp"

#include <gtest/gtest.h>

namespace queueWhyPagesTest {
namespace {

// Compares each page's tickets with an untouched demonstration queue made for the same reference
// date, then draws the catalogue's pages through a RenderFixture. Whole-ticket equality shows
// which tickets a page left alone, and single fields show what it staged on the others. Pages are
// built independently by file name, so the data checks need no order; the drawing test shares one
// monitor across all pages of an appearance and looks at its lists after the last one.
std::vector<std::string> idsOf(const std::vector<QueueTicket>& tickets) {
    std::vector<std::string> ids;
    for (const QueueTicket& t : tickets) ids.push_back(t.id);
    return ids;
}

// Records an unknown name as a failure and returns an empty page, since ASSERT can't be used in a
// function that returns a value.
Render::QueuePage page(const std::string& file, Date reference) {
    std::optional<Render::QueuePage> found = Render::queueWhyPage(file, reference);
    EXPECT_TRUE(found) << file;
    return found.value_or(Render::QueuePage{});
}

}  // namespace

TEST(QueueWhyPages, EachPageChangesOnlyTheTicketsItIsAbout) {
    const Date reference = Clock::now() - std::chrono::hours(3);
    const std::vector<QueueTicket> three = Render::DemoQueue::tickets(reference);

    const Render::QueuePage why = page("queue-why.png", reference);
    EXPECT_EQ(why.queue[1].waitReason, "outsideSimulators");
    EXPECT_EQ(why.queue[1].waitCount, 2);
    // The running ticket stays equal in every field; the reason and count belong to the second
    // ticket alone.
    EXPECT_EQ(why.queue[0], three[0]);
    EXPECT_EQ(why.simulators.size(), 3u);
    EXPECT_FALSE(why.simHealth);
    // The menu page of the same stage carries no simulators, unlike the window page with its
    // three.
    EXPECT_TRUE(page("menu-queue-why.png", reference).simulators.empty());

    // The position is the number in the file name: menu-queue-why-2.png must give "cpu".
    // Reordering the list changes which picture shows which reason.
    const char* reasons[] = {"running", "settling", "cpu", "thermal", "memory", "disk", "load", "simulatorCap"};
    for (int n = 0; n < 8; ++n) {
        const Render::QueuePage numbered = page("menu-queue-why-" + std::to_string(n) + ".png", reference);
        ASSERT_EQ(numbered.queue.size(), 2u) << n;  // two tickets, though the section shows five
        EXPECT_EQ(numbered.queue[0], three[0]);
        EXPECT_EQ(numbered.queue[1].waitReason, reasons[n]);
        EXPECT_EQ(numbered.queue[1].waitCount, 2);
    }
    // Only the numbers 0 to 7 name a page. The list tries the first number past the end, a
    // reason's name, an empty suffix and 10, which begins with a valid digit; the last name
    // belongs to the other builder.
    for (const char* none : {"menu-queue-why-8.png", "menu-queue-why-simulatorService.png", "menu-queue-why-.png",
                             "menu-queue-why-10.png", "queue.png"})
        EXPECT_FALSE(Render::queueWhyPage(none, reference)) << none;

    // The lost job stands between the job sent away and the untouched second ticket.
    const Render::QueuePage remote = page("queue-remote.png", reference);
    // The inserted ticket shifts the later ones by one, so index 2 here is compared with three[1]
    // below.
    EXPECT_EQ(idsOf(remote.queue), (std::vector<std::string>{"Quorvin", "lost", "Cantelo", "Dunmarsh-Analytics"}));
    EXPECT_EQ(remote.queue[0].remoteState, RemoteState::running);
    EXPECT_EQ(remote.queue[0].runnerName, "MacBook Air");
    EXPECT_EQ(remote.queue[0].remotePaused, "owner");
    EXPECT_EQ(remote.queue[0].guest, std::nullopt);
    EXPECT_EQ(remote.queue[1].remoteState, RemoteState::lost);
    // Older than the demonstration tickets, the oldest of which was created 240 s before the
    // reference.
    EXPECT_EQ(Clock::secondsBetween(remote.queue[1].created, reference), 500);
    EXPECT_EQ(remote.queue[2], three[1]);
    EXPECT_EQ(remote.queue[3].remoteOK, true);
    EXPECT_EQ(remote.history[0].runnerName, "MacBook Air");
    EXPECT_EQ(remote.history[1].runnerName, std::nullopt);
    // The window and the menu section picture the same tickets, so a change to one stage shows in
    // both.
    EXPECT_EQ(page("menu-queue-remote.png", reference).queue, remote.queue);

    const Render::QueuePage guest = page("menu-queue-guest.png", reference);
    EXPECT_EQ(guest.queue[0].guest, "Mac mini");
    EXPECT_EQ(guest.queue[0].remotePaused, "heat");
    EXPECT_EQ(guest.queue[0].runner, std::nullopt);  // nothing of the remote page
    EXPECT_EQ(guest.queue[1], three[1]);
}

TEST(QueueWhyPages, EveryPageIsDrawnAtItsSizeAndTheMonitorsListsAreEmptyAfterwards) {
    std::vector<std::string> files;
    for (const Render::Page& p : Render::catalogue())
        if (p.build == Render::queueWhyPages) files.push_back(p.file);
    // Two pages of the plain reason, eight numbered ones, two of remote jobs and one of a guest
    // job: 2 + 8 + 2 + 1 = 13.
    ASSERT_EQ(files.size(), 13u);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        RenderFixture f(dark);
        for (const std::string& file : files) {
            ASSERT_EQ(Render::queueWhyPages(*f.run, file), Render::Outcome::drawn) << file;
            const QImage image = f.image(file);
            ASSERT_FALSE(image.isNull()) << file;
            // Both window heights include the four units of margin, so the views themselves are
            // 520 and 460 high. The section pages have only their width fixed.
            if (file == "queue-why.png") EXPECT_EQ(image.size(), QSize(460, 524));
            else if (file == "queue-remote.png") EXPECT_EQ(image.size(), QSize(460, 464));
            else EXPECT_EQ(image.width(), Render::queueSectionWidth + 2 * Render::queueSectionMargin) << file;
        }
        // Looked at once, after the whole list, so this speaks for the state the last page leaves.
        EXPECT_TRUE(f.monitor->jobQueue().empty());
        EXPECT_TRUE(f.monitor->simulators().empty());
        EXPECT_FALSE(f.monitor->simHealth());
        for (const char* kept : {"queue-why.png", "menu-queue-why-2.png", "menu-queue-remote.png", "menu-queue-guest.png"})
            keepRender(f, kept, dark);
    }
}

}  // namespace queueWhyPagesTest
