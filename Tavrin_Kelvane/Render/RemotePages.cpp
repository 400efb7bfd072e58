// The remote-access pages: the assistant connector's section from its first switch to two
// granted connections, then the remote-access view with two paired devices, the screen
// and the runner allowed for the Mac, and the phone's watchdog. Every page shows only
// demonstration files, written step by step with the owners' own writers into a folder of
// the run's own that the remote folder points at while the pages are drawn. Nothing is
// listened on, no relay is reached and no push is sent; the pointer goes back and the
// folder goes after the last page.

#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "LinkCore/Watchdog.hpp"
#include "Tavrin_Kelvane/Access/RemoteAccessView.hpp"
#include "Tavrin_Kelvane/Access/ScreenSharingWarning.hpp"
#include "Tavrin_Kelvane/Connector/ClaudeRemoteSection.hpp"
#include "Tavrin_Kelvane/Render/DemoDevices.hpp"
#include "Tavrin_Kelvane/Render/DemoFolder.hpp"
#include "Tavrin_Kelvane/Render/PaddedFrame.hpp"
#include "Tavrin_Kelvane/Render/RemoteDemo.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"

#include <QToolButton>

#include <algorithm>
#include <array>

namespace Render {

namespace remotePagesFile {
namespace {

constexpr const char* stageKey = "remote access";
constexpr const char* lastPage = "remote-access-watchdog.png";
constexpr int pageWidth = 480;
constexpr int sectionPadding = 16;

enum class Shows { connector, access };

struct RemotePage {
    const char* file;
    Shows shows;
    bool showAllowed;  // the connector's allowed folders unfolded
};

// In drawing order: each page shows the files of its step and of every step before it.
const std::array<RemotePage, 8> remotePageList{{
    {"remote-claude-off.png", Shows::connector, false},
    {"remote-claude-connect.png", Shows::connector, false},
    {"remote-claude-code.png", Shows::connector, false},
    {"remote-claude-refused.png", Shows::connector, false},
    {"remote-claude-connected.png", Shows::connector, true},
    {"remote-access-screen.png", Shows::access, false},
    {"remote-access-runner.png", Shows::access, false},
    {"remote-access-watchdog.png", Shows::access, false},
}};

// The remote folder of the pages, pointed at from the first page to the last.
class RemoteStage {
public:
    RemoteStage() : folder_("qv-render-claude-") { RemoteIdentity::setFolderOverride(folder_.path()); }
    ~RemoteStage() { RemoteIdentity::setFolderOverride(std::nullopt); }
    RemoteStage(const RemoteStage&) = delete;
    RemoteStage& operator=(const RemoteStage&) = delete;

    // Writes the steps up to the page's own that are not written yet.
    void reach(std::size_t page) {
        for (; written_ <= page; ++written_) RemoteDemo::writeStep(written_);
    }

private:
    DemoFolder folder_;
    std::size_t written_ = 0;
};

// The connector's section as the remote-access view ends with it, padded all round.
void drawConnector(RenderRun& run, const RemotePage& page) {
    PaddedFrame holder(sectionPadding);
    auto* section = new ClaudeRemoteSection({});
    holder.add(section);
    if (page.showAllowed && section->allowedHeader()) section->allowedHeader()->setChecked(true);
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(pageWidth, 0);
    run.renderPNG(holder, page.file, shaping);
}

// The screen-server warning shows nothing until its probe on a thread of its own has
// answered: the page waits for that answer (at most the probe's own answer time and a few
// seconds more), so every access page shows the warning as the window does.
void waitForScreenAnswer(RenderRun& run, const RemoteAccessView& view) {
    constexpr double poll = 0.02, most = ScreenSharingWarning::Options{}.answerSeconds + 10;
    run.waitWhile([&] { return view.screenWarning() && view.screenWarning()->answers() == 0; }, most, poll);
}

// The remote-access view as the main window makes it, but with no session host to start:
// the whole of its content, at the height it takes once its parts have come in (taken out
// of its scroll area for the picture and put back after).
void drawAccess(RenderRun& run, const RemotePage& page) {
    RemoteAccessView::Options options;
    options.watchers = [] { return Watchdog().watchers(); };
    options.connector = [](QWidget* parent) { return new ClaudeRemoteSection({}, parent); };
    RemoteAccessView view(std::move(options));
    waitForScreenAnswer(run, view);
    QWidget* content = view.takeWidget();
    TavrinDesign::CaptureOptions shaping;
    shaping.sizing = TavrinDesign::CaptureOptions::Sizing::heightForWidth;
    shaping.size = QSize(pageWidth, 0);
    run.renderPNG(*content, page.file, shaping);
    content->hide();
    view.setWidget(content);
}

}  // namespace
}  // namespace remotePagesFile

Outcome remotePages(RenderRun& run, std::string_view file) {
    using namespace remotePagesFile;
    const auto found = std::find_if(remotePageList.begin(), remotePageList.end(), [&](const RemotePage& p) { return file == p.file; });
    if (found == remotePageList.end()) return Outcome::notBuilt;
    const std::size_t index = static_cast<std::size_t>(found - remotePageList.begin());
    run.keep<RemoteStage>(stageKey).reach(index);
    Outcome outcome = Outcome::drawn;
    if (file == lastPage && !DemoDevices::firstNamed("iPhone")) {
        outcome = Outcome::skipped;  // no phone to watch
    } else if (found->shows == Shows::connector) {
        drawConnector(run, *found);
    } else {
        drawAccess(run, *found);
    }
    if (file == lastPage) run.drop(stageKey);
    return outcome;
}

}  // namespace Render
