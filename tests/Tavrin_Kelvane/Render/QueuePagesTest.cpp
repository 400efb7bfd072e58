// The AI queue's pictures: the finished demonstration jobs against their table, every page
// drawn in the catalogue's order at its size in both appearances with the monitor's queue
// empty again afterwards, the window counting ages from the run's reference time, and the
// empty window showing none of the stored history. Renders go to
// build/tests/renders/render-<page>-<light|dark>.png.

#include "RenderFixture.hpp"
#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/QueueView.hpp"
#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "Tavrin_Kelvane/Render/DemoQueue.hpp"
#include "Tavrin_Kelvane/Render/DemoQueueRecords.hpp"
#include "Tavrin_Kelvane/Render/QueuePage.hpp"
#include "VantorCore/Queue/JobQueue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace queuePagesTest {
namespace {

// Builds queue pages straight from their file names and checks both the tickets and history a page
// is made of and the PNG drawn from it. Data checks measure dates against one reference, so ages
// come out as exact seconds; secondsBefore is positive for a date earlier than the reference.
// Drawing and window checks go through a RenderFixture, whose monitor takes a page's queue and
// whose folder takes the images. A test that calls showJobQueue itself hands the monitor an empty
// queue at its end.
double secondsBefore(Date reference, Date date) { return Clock::secondsBetween(date, reference); }

std::vector<std::string> idsOf(const std::vector<QueueRecord>& records) {
    std::vector<std::string> ids;
    for (const QueueRecord& r : records) ids.push_back(r.id);
    return ids;
}

// Pages are picked by their build function, not by name, so a page newly registered under the same
// builder joins the list and the expected count has to follow. The result keeps the catalogue's
// order.
std::vector<std::string> pagesOf(Render::Builder builder) {
    std::vector<std::string> files;
    for (const Render::Page& page : Render::catalogue())
        if (page.build == builder) files.push_back(page.file);
    return files;
}

}  // namespace

TEST(DemoQueueRecord, TheThreeFinishedJobsFollowTheirTable) {
    const Date now = Clock::now();
    const QueueTicket ticket = Render::DemoQueue::tickets(now)[1];
    struct Expected {
        int created, started, ended;
        QueueRecord::Result result;
        std::optional<std::int32_t> status;
    };
    // Times are seconds before now, so a larger number is earlier and each row must fall from
    // created to ended. The first job waited 3700 - 3600 = 100 s and ran 3600 - 1800 = 1800 s. A
    // removed job has no exit status at all, which differs from status 0.
    const Expected table[] = {
        {3700, 3600, 1800, QueueRecord::Result::done, 0},
        {4900, 4500, 2400, QueueRecord::Result::failed, 65},
        {6100, 5400, 3000, QueueRecord::Result::removed, std::nullopt},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The same ticket goes in for all three indices, so only the times, the result and the
        // status may differ between the records.
        const QueueRecord record = Render::demoQueueRecord(i, ticket, now);
        EXPECT_EQ(secondsBefore(now, record.created), table[i].created);
        // Asserted rather than expected, because the next line dereferences the optional.
        ASSERT_TRUE(record.started);
        EXPECT_EQ(secondsBefore(now, *record.started), table[i].started);
        EXPECT_EQ(secondsBefore(now, record.ended), table[i].ended);
        EXPECT_EQ(record.result, table[i].result);
        EXPECT_EQ(record.status, table[i].status);
        EXPECT_EQ(record.endLoad, std::nullopt);
        // The rest is the ticket's.
        EXPECT_EQ(record.id, "Cantelo");
        EXPECT_EQ(record.label, "xcodebuild archive");
        EXPECT_EQ(record.folder, "/Users/x/Cantelo");
    }
    // Valid indices are 0 to 2; the first value past either end has to throw instead of yielding a
    // record.
    EXPECT_THROW(Render::demoQueueRecord(3, ticket, now), Render::DemoRecordIndexError);
    EXPECT_THROW(Render::demoQueueRecord(-1, ticket, now), Render::DemoRecordIndexError);
}

TEST(QueuePages, EachStageChangesOnlyItsOwnCopiesOfTheDemonstrationQueue) {
    // Five hours back on purpose: an age counted from the real clock would be off by 18000 s and
    // fail at once.
    const Date reference = Clock::now() - std::chrono::hours(5);
    const std::vector<QueueTicket> three = Render::DemoQueue::tickets(reference);
    ASSERT_EQ(three.size(), 3u);
    // Four, three and one minutes, oldest first; the window test below reads the same ages as
    // text.
    const int ages[] = {240, 180, 60};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(secondsBefore(reference, three[i].created), ages[i]) << three[i].id;
        EXPECT_EQ(three[i].started.has_value(), i == 0);
        EXPECT_EQ(three[i].seen, reference);
        EXPECT_EQ(three[i].holder, 1);
    }

    // Builds the page anew at each call. A lambda that returns a value can't use ASSERT, so an
    // unknown name is recorded with EXPECT and an empty page is returned.
    const auto page = [&](const char* file) {
        std::optional<Render::QueuePage> found = Render::queuePage(file, reference);
        EXPECT_TRUE(found) << file;
        return found.value_or(Render::QueuePage{});
    };
    // Whole tickets are compared, so this page may not change a single field of the demonstration
    // queue.
    EXPECT_EQ(page("menu-queue.png").queue, three);
    EXPECT_EQ(page("queue-long.png").queue.size(), 8u);
    EXPECT_EQ(page("queue-long.png").queue.back().id, "tavrin-app");

    // The silent job is the running one, silent for longer than it has run.
    const Render::QueuePage silent = page("queue-silent.png");
    EXPECT_EQ(silent.queue[0].silentSeconds, 740);
    EXPECT_EQ(silent.queue[0].limitSeconds, 7200);
    // The stage puts its own record in front of the three finished jobs; it ended 600 s, ten
    // minutes, before the reference.
    EXPECT_EQ(idsOf(silent.history), (std::vector<std::string>{"limited", "Quorvin", "Cantelo", "Dunmarsh-Analytics"}));
    EXPECT_EQ(silent.history[0].result, QueueRecord::Result::timedOut);
    EXPECT_EQ(secondsBefore(reference, silent.history[0].ended), 600);

    const Render::QueuePage simulators = page("queue-simulators.png");
    EXPECT_EQ(simulators.queue[0].silentSeconds, std::nullopt);  // the silent stage stayed its own
    EXPECT_TRUE(simulators.queue[1].needsSimulator());
    // Two records of this stage stand where the silent page had "limited", so a page's history
    // starts from the common three and not from the page built before it.
    EXPECT_EQ(idsOf(simulators.history),
              (std::vector<std::string>{"silent", "sim", "Quorvin", "Cantelo", "Dunmarsh-Analytics"}));
    ASSERT_TRUE(simulators.simHealth);
    // Asked for the reference moment, not for the current time, which is five hours later.
    EXPECT_TRUE(simulators.simHealth->believedDown(reference));
    EXPECT_EQ(simulators.simHealth->misses, 3);
    EXPECT_TRUE(page("menu-queue-simulators.png").simHealth);
    EXPECT_FALSE(page("menu-queue-silent.png").simHealth);

    const Render::QueuePage empty = page("queue-empty.png");
    EXPECT_TRUE(empty.queue.empty());
    EXPECT_TRUE(empty.history.empty());
    // A name that another builder draws gives an empty optional here, while queuePages throws for
    // such a name.
    EXPECT_FALSE(Render::queuePage("menu-queue-why.png", reference));
}

TEST(QueuePages, EveryPageIsDrawnAtItsSizeAndTheMonitorsQueueIsEmptyAfterwards) {
    const std::vector<std::string> files = pagesOf(Render::queuePages);
    ASSERT_EQ(files.size(), 9u);
    // Heights of the window pages before the capture's margin. A file missing from this map is
    // taken for a section, and only its width is checked, so a new window page needs an entry
    // here.
    const std::map<std::string, int> windowHeights{{"queue-empty.png", 260}, {"queue.png", 380},
                                                   {"queue-long.png", 520}, {"queue-silent.png", 420},
                                                   {"queue-simulators.png", 460}};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        // A new fixture for each appearance brings its own monitor and output folder, so a dark
        // check can't read an image left by the light pass.
        RenderFixture f(dark);
        std::map<std::string, QSize> sizes;
        for (const std::string& file : files) {
            ASSERT_EQ(Render::queuePages(*f.run, file), Render::Outcome::drawn) << file;
            const QImage image = f.image(file);
            ASSERT_FALSE(image.isNull()) << file;
            sizes[file] = image.size();
            const auto window = windowHeights.find(file);
            if (window != windowHeights.end()) {
                // The capture adds two units above and two below and nothing at the sides:
                // queue.png comes out as 460 by 380 + 4 = 384.
                EXPECT_EQ(image.size(), QSize(460, window->second + 4)) << file;
                // Checked right after each window page, so a queue left behind by one page can't
                // be hidden when a later page clears it.
                EXPECT_TRUE(f.monitor->jobQueue().empty()) << file;
                EXPECT_FALSE(f.monitor->simHealth()) << file;
            } else {
                // The section with the popover's margin round it.
                EXPECT_EQ(image.width(), Render::queueSectionWidth + 2 * Render::queueSectionMargin) << file;
            }
            // The corner lies in the margin, so it must show the bare window colour of the run's
            // appearance.
            EXPECT_EQ(image.pixelColor(0, 0), TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window));
        }
        // The long queue's section shows five rows and the remainder line: taller than three rows.
        EXPECT_GT(sizes["menu-queue-long.png"].height(), sizes["menu-queue.png"].height());
        // The simulator service's line stands above the rows.
        EXPECT_GT(sizes["menu-queue-simulators.png"].height(), sizes["menu-queue.png"].height());
        for (const char* kept : {"menu-queue.png", "queue.png", "queue-simulators.png"}) keepRender(f, kept, dark);
    }
    // The temporary fixture lives until the end of the full expression, so its run is still valid
    // during the call.
    EXPECT_THROW(Render::queuePages(*RenderFixture().run, "queue-remote.png"), std::invalid_argument);
}

TEST(QueuePages, TheWindowCountsTheJobsAgesFromTheReferenceTime) {
    RenderFixture f;
    const Date reference = Clock::now() - std::chrono::hours(2);
    const Render::QueuePage page = *Render::queuePage("queue.png", reference);
    f.monitor->showJobQueue(page.queue);
    // Declared after the fixture, so the view is destroyed first, while the monitor it refers to
    // still exists.
    QueueView view(*f.monitor, page.history);
    // Makes the reference the view's present. By the real clock the second job, 180 s old at the
    // reference, would be 7200 + 180 = 7380 s old, 123 minutes instead of 3.
    view.previewAt(reference);
    // Lets show() lay the view out without a window appearing on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    TavrinDesign::OffscreenCapture::settle(0);
    const std::vector<JobRows::Row>& rows = view.section()->model().rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].statusText, "идёт 4 мин");
    EXPECT_EQ(rows[1].statusText, "ждёт 3 мин");
    EXPECT_EQ(rows[2].statusText, "ждёт 1 мин");
    EXPECT_EQ(view.finishedRows().size(), 3u);
    f.monitor->showJobQueue({});
}

// Whether a text widget shows all of its text: a wrapping one is as tall as its lines,
// a one-line one as wide as its text.
bool shownWhole(const QWidget& text) {
    // The height a wrapping text needs depends on the width the layout gave it, so it is asked for
    // at the current width; comparing size hints would miss a line cut off at the bottom.
    if (text.hasHeightForWidth()) return text.height() >= text.heightForWidth(text.width());
    return text.sizeHint().width() <= text.width();
}

// The finished jobs' detail lines keep their end time at the window's least width and at
// the picture's, in both directions.
TEST(QueuePages, TheFinishedJobsDetailsAreWholeAtEveryWidthOfTheWindow) {
    RenderFixture f;
    const Date reference = Clock::now() - std::chrono::hours(2);
    const Render::QueuePage page = *Render::queuePage("queue-simulators.png", reference);
    f.monitor->showJobQueue(page.queue);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const int width : {380, Render::queueWindowWidth}) {
            SCOPED_TRACE(std::to_string(width) + (direction == Qt::RightToLeft ? " right to left" : ""));
            // A new view for each width and direction, so no layout is carried over from the
            // combination before.
            QueueView view(*f.monitor, page.history);
            view.previewAt(reference);
            view.setLayoutDirection(direction);
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.resize(width, 600);
            view.show();
            TavrinDesign::OffscreenCapture::settle(0);
            ASSERT_EQ(view.finishedRows().size(), page.history.size());
            int details = 0;
            for (const FinishedRows::Row& row : view.finishedRows()) {
                for (const QWidget* text : view.findChildren<QWidget*>()) {
                    // Widgets are found by an accessible name equal to the row's detail, so the
                    // two must stay identical for this test to find anything.
                    if (text->accessibleName().toStdString() != row.detail) continue;
                    ++details;
                    EXPECT_TRUE(shownWhole(*text)) << row.detail;
                }
            }
            // Without this count the loop would pass when no widget matched. It also needs
            // distinct details: two rows with equal text would each match both widgets and count
            // four instead of two.
            EXPECT_EQ(details, static_cast<int>(page.history.size()));
        }
    }
    f.monitor->showJobQueue({});
}

TEST(QueuePages, TheEmptyWindowShowsNoneOfTheStoredHistory) {
    RenderFixture f;
    QueueTicket stored = Render::DemoQueue::tickets(Clock::now())[0];
    JobQueue::appendHistory({QueueRecord(stored, Clock::now(), QueueRecord::Result::done)}, Clock::now());
    // Proves that the store holds something; otherwise the final inequality would have nothing to
    // show.
    ASSERT_FALSE(JobQueue::history(Clock::now()).empty());

    ASSERT_EQ(Render::queuePages(*f.run, "queue-empty.png"), Render::Outcome::drawn);
    // The same window over no finished jobs at all.
    QueueView none(*f.monitor, std::vector<QueueRecord>{});
    TavrinDesign::CaptureOptions exact;
    // The same size as the queue-empty.png window, so the images can be compared pixel by pixel.
    exact.sizing = TavrinDesign::CaptureOptions::Sizing::exact;
    exact.size = QSize(460, 260);
    ASSERT_TRUE(f.run->renderPNG(none, "none.png", exact));
    // And over the stored ones, which the picture must not show.
    QueueView fromStore(*f.monitor);
    ASSERT_TRUE(f.run->renderPNG(fromStore, "stored.png", exact));
    // The two comparisons belong together: equality shows the page has no finished jobs, and
    // inequality shows that stored ones would have been visible in the picture.
    EXPECT_EQ(f.image("queue-empty.png"), f.image("none.png"));
    EXPECT_NE(f.image("queue-empty.png"), f.image("stored.png"));
}

}  // namespace queuePagesTest
