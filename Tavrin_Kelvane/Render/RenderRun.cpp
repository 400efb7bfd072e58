/*
 * Carries the state that pages share while they are drawn one after another. Captures take the
 * caller's shaping, lay the run's appearance and times over it, add the settle time to the waited
 * sum and note the name only when the picture was written; the catalogue loop later asks for that
 * name to tell a drawn page from a missing one. Settings changed through stage are remembered with
 * their first value until restore or finish puts them back. The monitor is held by reference and
 * must outlive the run.
 */
#include "Tavrin_Kelvane/Render/RenderRun.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"

#include <QElapsedTimer>
#include <QWidget>

namespace Render {

RenderRun::RenderRun(std::filesystem::path out, bool dark, Monitor& monitor, double settleSeconds)
    : out_(std::move(out)), dark_(dark), monitor_(monitor), settleSeconds_(settleSeconds), reference_(Clock::now()) {
    // Read before a page can stage these keys, so the saved values stay those of the start.
    for (const char* key : {"menuPage", "meterStyle", "appSort"}) popoverKeys_[key] = defaults().object(key);
}

// After an explicit finish the three containers are empty, so this second call does nothing.
RenderRun::~RenderRun() { finish(); }

TavrinDesign::Appearance RenderRun::appearance() const {
    return dark_ ? TavrinDesign::Appearance::dark : TavrinDesign::Appearance::light;
}

UserDefaults& RenderRun::defaults() {
    if (!defaults_) defaults_ = UserDefaults::open(domainName);
    return *defaults_;
}

void RenderRun::stage(const std::string& key, const std::optional<DefaultsValue>& value) {
    // Only the first stage of a key saves: with "a" stored, staging "b" and then "c" still
    // restores "a". An empty saved value means the key was absent, and restore then removes it.
    if (!staged_.contains(key)) staged_[key] = defaults().object(key);
    try {
        if (value) {
            defaults().set(key, *value);
        } else {
            defaults().remove(key);
        }
    } catch (const DefaultsError&) {
        // The run's own copy of the settings: a picture then shows the value as it was.
    }
}

void RenderRun::restore(const std::string& key) {
    auto found = staged_.find(key);
    if (found == staged_.end()) return;
    try {
        if (found->second) {
            defaults().set(key, *found->second);
        } else {
            defaults().remove(key);
        }
    } catch (const DefaultsError&) {
    }
    // Erased even when the write failed, or the loop in finish would never end. That loop passes a
    // reference to this entry's own key, so `key` must not be used after this line.
    staged_.erase(found);
}

void RenderRun::sample(int count) {
    monitor_.sampleForRender(count);
    addWait(count);
    const std::optional<VantorSnapshot>& snapshot = monitor_.snapshot();
    monitor_.publishTraceForRender(snapshot ? LoadTrace::demo(snapshot->metrics.timestamp, snapshot->assessment.level)
                                            : LoadTrace::demo(Clock::now(), LoadLevel::busy));
}

void RenderRun::freshSample() {
    const std::optional<VantorSnapshot>& snapshot = monitor_.snapshot();
    const double interval = Monitor::tickMilliseconds / 1000.0;
    // An age of exactly one interval still counts as fresh.
    if (snapshot && Clock::secondsBetween(snapshot->metrics.timestamp, Clock::now()) <= interval) return;
    sample(1);
}

std::optional<DefaultsValue> RenderRun::savedPopoverKey(const std::string& key) const {
    auto found = popoverKeys_.find(key);
    // Empty has two meanings here: the key is not one of the three saved, or it had no value at
    // the start.
    return found == popoverKeys_.end() ? std::nullopt : found->second;
}

TavrinDesign::CaptureOptions RenderRun::withRunTimes(TavrinDesign::CaptureOptions options, double settle) const {
    options.appearance = appearance();
    options.settle = settle;
    // A settle time of 0 also turns off the wait for motion.
    options.motionWait = settle > 0 ? 1.0 : 0.0;
    return options;
}

bool RenderRun::record(bool written, const std::string& name) {
    if (written) written_.insert(name);
    return written;
}

bool RenderRun::renderPNG(QWidget& view, const std::string& name, TavrinDesign::CaptureOptions shaping) {
    TavrinDesign::CaptureOptions options = withRunTimes(std::move(shaping), settleSeconds_);
    waited_ += options.settle;
    return record(TavrinDesign::OffscreenCapture::capture(view, options, out_ / name), name);
}

TavrinDesign::CaptureOptions RenderRun::wholeWindow(const QWidget& window, double settle) const {
    TavrinDesign::CaptureOptions options = withRunTimes({}, settle);
    options.verticalMargin = 0;
    options.sizing = TavrinDesign::CaptureOptions::Sizing::exact;
    options.size = window.size();
    return options;
}

bool RenderRun::renderWindowPNG(QWidget& window, const std::string& name) {
    const TavrinDesign::CaptureOptions options = wholeWindow(window, settleSeconds_);
    waited_ += options.settle;
    return record(TavrinDesign::OffscreenCapture::capture(window, options, out_ / name), name);
}

bool RenderRun::renderFramedWindowPNG(QWidget& window, const std::string& name) {
    // A window takes longer than a view to settle: its sections load as it opens.
    TavrinDesign::CaptureOptions options = wholeWindow(window, settleSeconds_ > 0 ? 1.5 : 0.0);
    options.title = window.windowTitle();
    waited_ += options.settle;
    return record(TavrinDesign::OffscreenCapture::capture(window, options, out_ / name), name);
}

void RenderRun::waitWhile(const std::function<bool()>& waiting, double seconds, double poll) {
    QElapsedTimer waited;
    waited.start();
    // The limit is measured in real time, while the waited sum grows by `poll` a step: 50 steps of
    // 0.02 add 1 s, however long they took. A condition that is false at once adds nothing.
    while (waiting() && waited.elapsed() < seconds * 1000) {
        TavrinDesign::OffscreenCapture::settle(poll);
        addWait(poll);
    }
}

bool RenderRun::writePNG(const QImage& image, const std::string& name) {
    return record(TavrinDesign::OffscreenCapture::write(image, out_ / name), name);
}

void RenderRun::noteWritten(const std::string& name) { written_.insert(name); }

void RenderRun::finish() {
    while (!atEnd_.empty()) {
        std::function<void()> work = std::move(atEnd_.back());
        // Taken off the list before it runs, so work may itself add more work, which then runs
        // next.
        atEnd_.pop_back();
        work();
    }
    while (!staged_.empty()) restore(staged_.begin()->first);
    // Kept objects go last, so the end work and the restoring of settings still find them alive.
    kept_.clear();
}

}  // namespace Render
