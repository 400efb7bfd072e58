// The update and companion-module pictures: offline over the demonstration report, with a
// check (whose report never lists the product among the silent feeds), with a check still
// running when its time is up, and the modules' states placed and cleared again.

#include "RenderPages.hpp"

#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Render/UpdatePicks.hpp"
#include "Tavrin_Kelvane/Render/UpdatesDemo.hpp"
#include "Tavrin_Kelvane/Render/UpdatesSegment.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

namespace {

using Render::Outcome;

// Sets one environment variable for a scope and puts it back at the end. A null value removes the
// variable, which is a different case from setting it to an empty text. The change holds for the
// whole process, so an instance must be made before the page that reads the variable is drawn.
class Environment {
public:
    explicit Environment(const char* value) {
        // Copied into a string before the variable is changed, because the pointer from getenv may
        // no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~Environment() {
        // No saved value means the variable was absent, so it is removed again rather than left
        // behind empty.
        if (old_) ::setenv(name, old_->c_str(), 1);
        else ::unsetenv(name);
    }

private:
    static constexpr const char* name = "TAVRIN_RENDER_OFFLINE";
    std::optional<std::string> old_;
};

// A run's updates segment with a model of the test's own for the modules.
struct UpdatesRun {
    // All members exist by the time this body runs, so the segment can be given the address of the
    // modules and a check that captures this. Both rely on the object staying where it is; the
    // atomic member rules out copying it.
    explicit UpdatesRun(bool dark = false) : f(dark) {
        Render::UpdatesSegment& segment = f.run->keep<Render::UpdatesSegment>(Render::UpdatesSegment::key);
        segment.modules = &modules;
        segment.check = [this](const std::string&, const std::string&) {
            ++checks;
            return report;
        };
    }
    // Asking again with the same key gives the segment set up in the constructor, so a test can
    // still change it before drawing a page.
    Render::UpdatesSegment& segment() { return f.run->keep<Render::UpdatesSegment>(Render::UpdatesSegment::key); }

    RenderFixture f;
    ModulesModel modules;
    AppUpdates::Report report;
    // Atomic because the check can run on another thread: the page with a held check returns while
    // that check is still waiting.
    std::atomic<int> checks = 0;
};

TEST(UpdatesPages, OfflineTheDemoReportTheModulesInTheirStatesAndTheProductsOwnUpdate) {
    // Lives for the whole test, so both appearances are drawn offline.
    const Environment offline("1");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        UpdatesRun r(dark);
        r.f.run->defaults().set("menuPage", std::string("system"));  // as an earlier page leaves it
        for (const std::string& file : pagesOf(Render::updatesPages)) {
            SCOPED_TRACE(file);
            ASSERT_EQ(Render::updatesPages(*r.f.run, file), Outcome::drawn);
            ASSERT_FALSE(r.f.image(file).isNull());
            keepRender(r.f, file, dark);
            if (file == "updates.png") {
                const std::optional<AppUpdates::Report>& shown = r.segment().model->report();
                ASSERT_TRUE(shown);
                // Ends the test on a wrong count before the updates are indexed.
                ASSERT_EQ(shown->updates.size(), 2u);
                EXPECT_EQ(shown->updates[0].name, "Xcode");
                EXPECT_EQ(shown->updates[1].source, AppUpdates::Source::sparkle);
                EXPECT_EQ(shown->checked, 42);
                EXPECT_EQ(shown->notChecked, 3);
                EXPECT_EQ(shown->date, Date(std::chrono::seconds(978307200)));
            }
            // Looked at right after its own page, since a later page replaces or clears these
            // states.
            if (file == "modules-connected.png") {
                EXPECT_TRUE(r.modules.previewing);
                EXPECT_TRUE(r.modules.notice());
                EXPECT_TRUE(r.modules.states().at("bar").connected);
                EXPECT_EQ(r.modules.states().at("bar").available->version, "1.1");
            }
            if (file == "modules-error.png") {
                // The states placed for this picture are already cleared when the page returns, so
                // its error text is checked on the scene itself in the next test.
                EXPECT_TRUE(r.modules.states().empty());
            }
            if (file.starts_with("modules")) {
                EXPECT_EQ(r.f.image(file).width(), 520);
            }
        }
        // Not one of the pages may have called the check while offline.
        EXPECT_EQ(r.checks, 0);
        EXPECT_EQ(r.f.run->monitor().selfUpdater().available()->version, "1.20");
        // The value set before the loop must be gone, not merely changed.
        EXPECT_FALSE(r.f.run->defaults().object("menuPage"));
    }
}

TEST(UpdatesPages, TheModulesErrorShowsTheInstallThatFoundNoNetwork) {
    // The host is passed in and has to turn up in the error text, so the message names the server
    // that was actually asked.
    const Render::ModulesScene scene = Render::modulesScene("modules-error.png", "example.org");
    EXPECT_EQ(scene.states.at("bar").step, SelfUpdate::Step::verifying);
    ASSERT_TRUE(scene.states.at("dock").error);
    EXPECT_NE(scene.states.at("dock").error->find("нет связи с example.org"), std::string::npos);
    EXPECT_FALSE(scene.notice);
    EXPECT_TRUE(Render::modulesScene("modules.png", "example.org").states.empty());
}

TEST(UpdatesPages, AnyOtherValueRunsTheCheckAndTheProductIsNeverAmongTheSilentFeeds) {
    // The cast gives the list a single element type, as a bare nullptr beside the texts would not
    // compile. Null stands for an absent variable; "01" and "true" show that only the exact text
    // "1" means offline.
    for (const char* value : {static_cast<const char*>(nullptr), "0", "true", "01", ""}) {
        SCOPED_TRACE(value ? value : "(absent)");
        const Environment environment(value);
        UpdatesRun r;
        r.report.checked = 7;
        // The product's own name stands first and third, so removing just the first match would
        // leave one behind. The other two names must keep their order.
        r.report.failed = {"Tavrin Kelvane", "Quorvin", "Tavrin Kelvane", "Beacon"};
        ASSERT_EQ(Render::updatesPages(*r.f.run, "updates.png"), Outcome::drawn);
        EXPECT_EQ(r.checks, 1);
        const std::optional<AppUpdates::Report>& shown = r.segment().model->report();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->checked, 7);
        EXPECT_EQ(shown->failed, (std::vector<std::string>{"Quorvin", "Beacon"}));
        EXPECT_TRUE(r.f.run->wrote("updates.png"));
    }
}

// Holds a check back until it goes (after the run's model would otherwise wait for it).
class Gate {
public:
    // Letting the check go in the destructor means it is released even when an assertion leaves
    // the test early.
    ~Gate() { open_.set_value(); }
    std::shared_future<void> closed() { return closed_; }

private:
    std::promise<void> open_;
    // Must come after the promise, since members are initialised in order and this one takes its
    // future from it. A shared future can be copied into the check and stays valid after the gate
    // is gone.
    std::shared_future<void> closed_ = open_.get_future().share();
};

TEST(UpdatesPages, ACheckStillRunningWhenItsTimeIsUpLeavesThePictureWithoutAReport) {
    const Environment online(nullptr);
    UpdatesRun r;
    // Declared after the run and so destroyed before it: the check is released first, and taking
    // the run down cannot wait for it forever.
    Gate gate;
    // A short limit, so the page gives up on the held check after half a second.
    r.segment().checkSeconds = 0.5;
    // Replaces the counting check. The future is captured by value, so the check holds no
    // reference to the gate.
    r.segment().check = [closed = gate.closed()](const std::string&, const std::string&) {
        closed.wait();
        return AppUpdates::Report{};
    };
    ASSERT_EQ(Render::updatesPages(*r.f.run, "updates.png"), Outcome::drawn);
    EXPECT_TRUE(r.f.run->wrote("updates.png"));
    // Still checking and without a report: running out of time neither ends the check nor puts an
    // empty report in its place, and the picture is written all the same.
    EXPECT_TRUE(r.segment().model->checking());
    EXPECT_FALSE(r.segment().model->report());
}

// The comparison is exact: a name in small letters or with a space at the end stays, and every
// exact match goes, wherever it stands. A list of nothing but the product's name ends up empty.
TEST(UpdatePicks, OnlyTheProductsOwnNameGoesAndTheOthersKeepTheirOrder) {
    const struct {
        std::vector<std::string> names, kept;
    } cases[] = {
        {{"Tavrin Kelvane", "A", "Tavrin Kelvane", "B", "C"}, {"A", "B", "C"}},
        {{"A", "B"}, {"A", "B"}},
        {{}, {}},
        {{"Tavrin Kelvane"}, {}},
        {{"tavrin kelvane", "Tavrin Kelvane "}, {"tavrin kelvane", "Tavrin Kelvane "}},
    };
    for (const auto& c : cases) {
        // A copy, because the function changes its argument in place and the cases are constant.
        std::vector<std::string> names = c.names;
        Render::removingOwnName(names);
        EXPECT_EQ(names, c.kept);
    }
}

}  // namespace
