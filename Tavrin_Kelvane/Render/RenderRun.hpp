#pragma once
// The state of one run of documentation pictures, owned by the run on the GUI thread: the
// output folder, the appearance, the run's preview monitor, what the run saved to put back,
// and the captures themselves. Page builders stage this one monitor and capture through
// this object, one picture after another.

#include "Platform/Clock.hpp"
#include "Platform/UserDefaults.hpp"
#include "TavrinDesign/OffscreenCapture.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Monitor;
class QWidget;

namespace Render {

// The domain whose defaults the pictures stage and the run puts back.
inline constexpr const char* domainName = "com.plorva.TavrinVantor";

class RenderRun {
public:
    RenderRun(std::filesystem::path out, bool dark, Monitor& monitor, double settleSeconds = 0.4);
    ~RenderRun();
    RenderRun(const RenderRun&) = delete;
    RenderRun& operator=(const RenderRun&) = delete;

    const std::filesystem::path& out() const { return out_; }
    bool dark() const { return dark_; }
    TavrinDesign::Appearance appearance() const;
    Monitor& monitor() { return monitor_; }

    // The view with 2 drawing units above and below it over the window colour, after the
    // run's settle time (and up to 1 s more while a value motion moves). `shaping` gives
    // the sizing and any other margin; its appearance and times are the run's.
    bool renderPNG(QWidget& view, const std::string& name, TavrinDesign::CaptureOptions shaping = {});
    // A window's content as it is laid out: no margin, no sizing.
    bool renderWindowPNG(QWidget& window, const std::string& name);
    // A whole window under a title strip of its title, after 1.5 s.
    bool renderFramedWindowPNG(QWidget& window, const std::string& name);
    // A picture drawn by other means, written into the output folder.
    bool writePNG(const QImage& image, const std::string& name);
    // Counts a file another part of the application wrote into the output folder.
    void noteWritten(const std::string& name);

    // Whether a picture of this name was written in this run.
    bool wrote(std::string_view name) const { return written_.contains(std::string(name)); }
    // Seconds the captures waited for their views (settle and motion), summed.
    double waited() const { return waited_; }
    // Adds a wait a page made on purpose (a sample's sleep), for the same sum.
    void addWait(double seconds) { waited_ += seconds; }
    // Runs the events in steps of `poll` seconds while `waiting()` holds, for at most
    // `seconds`, each step counted as a wait of the page's.
    void waitWhile(const std::function<bool()>& waiting, double seconds, double poll);

    // The settings the pictures stage: the run's copy of the owner's document.
    UserDefaults& defaults();
    // Stores `value` under `key` (absent: removes it) and puts the key back as it was when
    // the run ends, unless `restore` is called first.
    void stage(const std::string& key, const std::optional<DefaultsValue>& value);
    // Puts one staged key back as it was before the first `stage` of it.
    void restore(const std::string& key);
    // The values "menuPage", "meterStyle" and "appSort" had when the run began.
    std::optional<DefaultsValue> savedPopoverKey(const std::string& key) const;

    // Takes `count` samples on the run's monitor (a second apart), counts their wait and
    // builds the load trace again over the last of them.
    void sample(int count);
    // Makes the shown sample as fresh as a running application's: one more sample when the
    // shown one is older than the application's sampling interval (or there is none).
    void freshSample();

    // The time the queue pages count back from, taken once.
    Date reference() const { return reference_; }

    // What a group of pages keeps between its pages: made on first use, kept until
    // `drop` or the end of the run.
    template <class T>
    T& keep(const std::string& key) {
        auto found = kept_.find(key);
        if (found == kept_.end()) found = kept_.emplace(key, std::shared_ptr<void>(std::make_shared<T>())).first;
        return *static_cast<T*>(found->second.get());
    }
    void drop(const std::string& key) { kept_.erase(key); }
    // Runs when the run ends, last added first.
    void atEnd(std::function<void()> work) { atEnd_.push_back(std::move(work)); }
    void finish();

private:
    TavrinDesign::CaptureOptions withRunTimes(TavrinDesign::CaptureOptions options, double settle) const;
    // A window as it is laid out: no margin, its own size.
    TavrinDesign::CaptureOptions wholeWindow(const QWidget& window, double settle) const;
    bool record(bool written, const std::string& name);

    std::filesystem::path out_;
    bool dark_;
    Monitor& monitor_;
    double settleSeconds_;
    Date reference_;
    std::optional<UserDefaults> defaults_;
    std::map<std::string, std::optional<DefaultsValue>> staged_;
    std::map<std::string, std::optional<DefaultsValue>> popoverKeys_;
    std::set<std::string> written_;
    double waited_ = 0;
    std::map<std::string, std::shared_ptr<void>> kept_;
    std::vector<std::function<void()>> atEnd_;
};

}  // namespace Render
