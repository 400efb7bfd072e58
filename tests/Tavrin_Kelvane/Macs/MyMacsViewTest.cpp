// The Macs section with a second Mac on 127.0.0.1 (found in a registry of the test's own):
// its card and page from its status, the screen button's viewer address and the bytes
// through it, its refusal and silence, the same through a remote gateway and its screen.json, the links the section keeps up, a Mac paired again,
// figures beyond any number on the page, and the renders of the grid, both pages and the
// waiting page.

#include "EventLoop.hpp"
#include "RemoteCore/PeerRig.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Discovery.hpp"
#include "Platform/UserDefaults.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "Tavrin_Kelvane/Macs/AddMacSheet.hpp"
#include "Tavrin_Kelvane/Macs/AllMacsView.hpp"
#include "Tavrin_Kelvane/Macs/MacDetail.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Macs/MyMacsView.hpp"
#include "Tavrin_Kelvane/Macs/ScreenButton.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "Tavrin_Kelvane/AppLabels.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Windows/ForceQuitAlert.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace myMacsViewTest {
namespace {

using namespace std::chrono_literals;
using peerRig::ManualScheduler;
using peerRig::TestMac;
using Kind = Remote::MacPeer::State::Kind;

// The paired list is kept in this suite under MyMacs::key, so the fixtures remove that key before
// and after a test; otherwise Macs paired in one test would turn up in the next.
UserDefaults defaults() { return *UserDefaults::open(QueueGuardSettings::suite); }

// The expected texts below are worked out from these figures. The status's own cpu is a fraction,
// 1.37 for 137%, while an app's cpu is already a percentage. A changed value here must be changed
// in the checks as well, including the JSON search for "cpu":1.37.
RemoteStatus secondMacStatus() {
    RemoteStatus s;
    s.macName = "Mac Studio";
    s.level = "busy";
    s.reasons = {"CPU is busy"};
    s.reasonsRu = std::vector<std::string>{"Процессор занят"};
    s.cpu = 1.37;
    s.memoryUsed = 41.5;
    s.memoryTotal = 64;
    s.diskFree = 620;
    s.diskTotal = 1000;
    s.health = 97;
    s.cpuCelsius = 78.4;
    RemoteApp xcode;
    xcode.name = "Xcode";
    xcode.bundlePath = "/Applications/Xcode.app";
    xcode.pid = 811;
    xcode.cpu = 96.6;
    xcode.memoryMB = 6300;
    xcode.quittable = true;
    RemoteApp simulator;
    simulator.name = "Simulator";
    // The path lies inside the first app's bundle, yet the page must give it a row of its own,
    // with a different close text and no force button.
    simulator.bundlePath = "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app";
    simulator.pid = 902;
    simulator.cpu = 40.2;
    simulator.memoryMB = 1023;
    simulator.quittable = true;
    s.apps = {xcode, simulator};
    // The last two values are the processor percentage and the memory in megabytes: the page shows
    // them as "150% · 300 MB".
    s.aiTasks = {RemoteTask{4242, "claude", 150.4, 300}};
    return s;
}

// A view's lines of text (they carry no meta-object of their own, so findChildren cannot
// pick them out).
std::vector<const QueueWidgets::LineText*> linesOf(const QWidget& view) {
    std::vector<const QueueWidgets::LineText*> lines;
    // findChildren walks the whole tree below the view, not just its direct children, so lines
    // nested in cards and rows are found too.
    for (const QWidget* child : view.findChildren<QWidget*>())
        if (const auto* line = dynamic_cast<const QueueWidgets::LineText*>(child)) lines.push_back(line);
    return lines;
}

// The texts of a view's labels and lines.
QStringList shownTexts(const QWidget& view) {
    // Labels come first and lines after them, hidden ones included, so the list does not follow
    // the order on screen. Callers should look for a text in it and not rely on its position.
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>()) texts << label->text();
    for (const QueueWidgets::LineText* line : linesOf(view)) texts << line->text();
    return texts;
}

// Records the viewer addresses the desktop was asked to open.
class VncViewer : public QObject {
    Q_OBJECT
public:
    // The handler is global to the process and is called by slot name through the meta-object,
    // which is why this class needs Q_OBJECT and the moc include at the end. While an instance
    // lives, vnc addresses land in urls and no real viewer starts; the destructor removes the
    // handler so that Qt keeps no pointer to a dead object.
    VncViewer() { QDesktopServices::setUrlHandler("vnc", this, "open"); }
    ~VncViewer() override { QDesktopServices::unsetUrlHandler("vnc"); }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url); }
};

// What comes back of `bytes` sent over a loopback connection to `port`, as a viewer makes it.
std::string echoedThrough(std::uint16_t port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This text comes back when the connection or the full write fails. An empty result means
    // something else: the bytes went out and nothing returned.
    std::string back = "(no connection)";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
        back.clear();
        // The wait polls with a zero timeout and lets the event loop run in between. A blocking
        // read would stop the main thread, and with it the queued work the links post there, so
        // the awaited bytes might never be carried.
        pumpUntil([&] {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                char buffer[4096];
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                // A closed connection (0) or an error (-1) adds nothing; the loop then goes on
                // until the bytes are complete or pumpUntil gives up.
                if (got > 0) back.append(buffer, static_cast<std::size_t>(got));
            }
            return back.size() >= bytes.size();
        });
    }
    ::close(fd);
    return back;
}

// This Mac's samples: a calm machine with one app, whose processor figure the test moves.
Monitor::Options thisMac(std::shared_ptr<std::atomic<double>> appCpu) {
    Monitor::Options o = quietMonitor();
    // The lambda holds its own share of the figure, so the value lives as long as the sampler
    // does. It is atomic because a sample may be taken on another thread while the test changes
    // it.
    o.sample = [appCpu] {
        VantorSnapshot s;
        s.metrics.timestamp = Clock::now();
        s.metrics.cpu.usage = 0.23;
        s.metrics.cpu.logicalCores = 8;
        // The value is widened before the shift: 16 << 30 is 17,179,869,184, which does not fit a
        // 32-bit int.
        s.metrics.memory.totalBytes = std::uint64_t{16} << 30;
        s.metrics.memory.usedBytes = std::uint64_t{9} << 30;
        s.metrics.volumes = {{"/", "Macintosh HD", std::int64_t{500} << 30, std::int64_t{210} << 30}};
        AppGroup safari;
        safari.name = "Firefox";
        safari.bundlePath = "/usr/lib/firefox";
        safari.mainPid = 1200;
        // This is a percentage and the page drops its fraction: 12.7 reads "12%", not "13%".
        safari.cpuPercent = *appCpu;
        safari.memoryBytes = std::uint64_t{1400} << 20;
        s.apps = {safari};
        return s;
    };
    return o;
}

// Both ends of the link run in this process: the second Mac answers from a TestMac and the list
// under test finds it through an in-memory registry. Time on the links moves when a test advances
// the clock, and their work for the main thread is queued, so a result is seen after pumping the
// event loop.
class MacsSection : public ::testing::Test {
protected:
    void SetUp() override {
        // The override comes before any key is asked for, so the identity used here belongs to the
        // test's own folder.
        RemoteIdentity::setFolderOverride(top / "remote");
        defaults().remove(MyMacs::key);
        // The second Mac is built with this side's viewer key, and pair() later hands this side
        // the second Mac's key, so each end knows the other's public key.
        second = std::make_unique<TestMac>("Mac Studio", RemoteIdentity::viewerKey().publicKey());
        // A later answer() for the same operation replaces this one, and an empty list makes the
        // Mac stay silent. The tests use both to change its behaviour halfway.
        second->answer("vantor.status", {RemotePayload::message("vantor.status", secondMacStatus())});
        second->answer("screen.open", {RemotePayload::bare("screen.opened")});
        // The published id must equal the id given to pair(), as that is how the paired entry
        // meets its announcement. An entry whose id is not published, such as "missing-id", stays
        // waiting. The handle is kept in a member for the length of the test.
        announced = registry->publish("Mac Studio", Remote::LinkFlavor::main.bonjourType, second->port(),
                                      {{"id", "studio-id"}});
        makeMacs();
    }
    // The list as the application makes it, with this test's clock and registry.
    void makeMacs() {
        // MyMacs reads the stored list when it is built, so a test that wants a prepared list
        // destroys macs, writes the key and calls this again.
        MyMacs::Options options;
        options.surroundings = [this] {
            Remote::MacPeer::Surroundings around;
            around.main = [](std::function<void()> work) {
                // The queued connection means the work runs on a later turn of the event loop and
                // not inside the call, even when it is posted from the main thread.
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
            };
            around.scheduler = clock;
            around.discovery = registry;
            return around;
        };
        // No variable is ever reported as set, so the environment of the machine running the tests
        // cannot alter the list.
        options.environment = [](const char*) { return std::optional<std::string>(); };
        macs = std::make_unique<MyMacs>(std::move(options));
    }
    // The order matters: the section holds references to macs and monitor, so the view goes first.
    // Work that the closing links have queued is then run while the second Mac still exists, and
    // the second Mac goes after that.
    void TearDown() override {
        view.reset();
        studio.reset();
        macs.reset();
        pumpQueued();
        second.reset();
        monitor.willTerminate();
        defaults().remove(MyMacs::key);
        RemoteIdentity::setFolderOverride(std::nullopt);
    }

    // The pairing goes through the text of a link, the same road a user's pasted link takes. If
    // the list refuses it, std::get throws and the test fails here.
    MyMacs::Peer pair(const std::string& id, const std::string& name, const std::string& key) {
        auto added = macs->add(Remote::PairingInfo{id, name, key, "CODE2345"}.link());
        return std::get<MyMacs::Peer>(added);
    }
    // The section on screen, 900 × 600, with the second Mac paired.
    MyMacsView& shown(Qt::LayoutDirection direction = Qt::LeftToRight, bool dark = false) {
        // The Mac is paired on the first call and reused afterwards, so a test may call shown()
        // several times, or pair and prepare studio beforehand.
        if (!studio) studio = pair("studio-id", "Mac Studio", second->publicKey());
        // Assigning the new window destroys the old one with its section before the next section
        // is made, so two sections do not watch the links at once. References from an earlier
        // shown() are dangling from here on.
        view = std::make_unique<QWidget>();
        view->setLayoutDirection(direction);
        view->setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        view->setAutoFillBackground(true);
        // Qt treats the window as visible, lays it out and sends show and hide events, but nothing
        // appears on the desktop. The links depend on this, as the section brings them up when it
        // is shown.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(900, 600);
        auto* section = new MyMacsView(monitor, *macs, {"Этот ноутбук", "relay.example"}, view.get());
        section->resize(900, 600);
        view->show();
        return *section;
    }
    bool studioConnected() {
        // Being connected is not enough for the page: its rows come from the status, which arrives
        // after the link is up, so both are awaited.
        return pumpUntil([&] { return studio->state().kind == Kind::connected && studio->status().has_value(); });
    }
    void render(const QString& name) {
        pumpQueued();
        const QString folder = rendersFolder();
        // A failed ASSERT leaves this helper and not the calling test, which carries on with the
        // failure recorded.
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(TavrinDesignTest::savePicture(*view, folder + "/" + name + ".png")) << name.toStdString();
    }

    TestFolder top;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<Discovery::Registry> registry = Discovery::inMemory();
    std::unique_ptr<TestMac> second;
    std::unique_ptr<Discovery::Handle> announced;
    std::unique_ptr<MyMacs> macs;
    std::shared_ptr<std::atomic<double>> appCpu = std::make_shared<std::atomic<double>>(12.7);
    // Members are initialised in the order of declaration, so appCpu must stay above the monitor,
    // whose sampler takes a copy of that pointer.
    Monitor monitor{thisMac(appCpu)};
    MyMacs::Peer studio;
    std::unique_ptr<QWidget> view;
};

TEST_F(MacsSection, TheSecondMacsCardAndPageFollowItsStatusWhileTheSectionIsOnScreen) {
    MyMacsView& section = shown();
    // The count is checked before any pumping: showing the section starts the watch at once,
    // though the link itself needs the event loop.
    EXPECT_EQ(macs->watching(), 1);
    ASSERT_TRUE(studioConnected());
    pumpQueued();
    ASSERT_NE(section.allMacs(), nullptr);
    EXPECT_EQ(section.pickerTexts(), (QStringList{"Все Mac", "Этот ноутбук", "Mac Studio"}));
    EXPECT_TRUE(section.pickerIsSegmented());
    ASSERT_EQ(section.allMacs()->cards().size(), 2u);
    const QStringList texts = shownTexts(*section.allMacs()->cards()[1]);
    // The first card is this Mac, so the second Mac's is at index 1. Its figures come from the
    // status: 1.37 gives "137%", 97 gives "Здоровье 97" and 78.4 gives "78 °C", while the level
    // "busy" becomes "Занят".
    for (const char* expected : {"Mac Studio", "в этой сети", "Занят", "137%", "Здоровье 97", "78 °C", "Xcode"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << " in " << texts.join('|').toStdString();

    section.select("studio-id");
    ASSERT_NE(section.detail(), nullptr);
    const MacDetail& page = *section.detail();
    ASSERT_EQ(page.appRows().size(), 2u);
    EXPECT_EQ(page.appRows()[0].name, "Xcode");
    EXPECT_EQ(page.appRows()[0].close->text(), "Закрыть");
    ASSERT_NE(page.appRows()[0].force, nullptr);
    EXPECT_EQ(page.appRows()[1].close->text(), "Выключить симуляторы");
    EXPECT_EQ(page.appRows()[1].force, nullptr);
    ASSERT_EQ(page.taskRows().size(), 1u);
    EXPECT_EQ(page.taskRows()[0].figures, "150% · 300 MB");
    ASSERT_NE(section.screenButton(), nullptr);
    EXPECT_TRUE(section.screenButton()->isEnabled());
    EXPECT_NE(qobject_cast<LinkButton*>(section.forgetButton()), nullptr);

    // "Закрыть" goes to that Mac as a quit request of that app.
    page.appRows()[0].close->click();
    EXPECT_TRUE(pumpUntil([&] { return second->count("vantor.quit") == 1; }));

    // Off screen the links go down; "Забыть этот Mac" returns to all Macs.
    view->hide();
    EXPECT_EQ(macs->watching(), 0);
    view->show();
    EXPECT_EQ(macs->watching(), 1);
    section.forgetButton()->click();
    EXPECT_EQ(section.selection(), "all");
    EXPECT_TRUE(macs->peers().empty());
    // The fixture's share of the forgotten Mac is dropped too; otherwise it would stay alive after
    // the list has let it go.
    studio.reset();
}

// The picker turns into a menu when its buttons do not fit; a Mac added through the panel
// is selected at once.
TEST_F(MacsSection, ThePickerFitsTheWidthAndAnAddedMacIsSelected) {
    MyMacsView& section = shown();
    EXPECT_TRUE(section.pickerIsSegmented());
    // Only the section is narrowed, not its window. The window is already shown, so the resize
    // reaches the section at once and the picker can be checked without pumping.
    section.resize(420, 600);
    EXPECT_FALSE(section.pickerIsSegmented());
    section.resize(900, 600);
    EXPECT_TRUE(section.pickerIsSegmented());

    section.addButton()->click();
    auto* sheet = dynamic_cast<AddMacSheet*>(section.adding());
    ASSERT_NE(sheet, nullptr);
    // The key is a placeholder of 32 bytes and "air-id" is not in the registry, so the Mac is
    // added and selected but never connects. Its page is therefore the waiting one.
    sheet->field()->setText(QString::fromStdString(
        Remote::PairingInfo{"air-id", "MacBook Air", std::string(32, 'a'), "CODE2345"}.link()));
    sheet->addButton()->click();
    EXPECT_EQ(section.selection(), "air-id");
    EXPECT_EQ(section.pickerTexts().last(), "MacBook Air");
    // The selection changes within the click, but the panel leaves later, so its end is awaited.
    ASSERT_TRUE(pumpUntil([&] { return section.adding() == nullptr; }));
    ASSERT_NE(section.detail(), nullptr);
    EXPECT_TRUE(section.detail()->waiting());
}

// A sample comes every second: this Mac's page takes it in place, so its sort menu stays
// open over it, and shows it once the menu closes.
TEST_F(MacsSection, ThisMacsPageTakesASampleInPlaceUnderItsOpenSortMenu) {
    MyMacsView& section = shown();
    EXPECT_FALSE(section.addButton()->icon().isNull());
    monitor.tick();
    // tick() starts a sample that finishes later; both conditions together mean that a snapshot is
    // there and no sample is still running.
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
    section.select("this");
    MacDetail* page = section.detail();
    ASSERT_NE(page, nullptr);
    QComboBox* sort = page->sortPicker();
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->toolTip().toStdString(), appSortHelp());
    ASSERT_EQ(page->appRows().size(), 1u);
    EXPECT_TRUE(page->appRows()[0].figures.startsWith("12% · ")) << page->appRows()[0].figures.toStdString();

    sort->showPopup();
    ASSERT_TRUE(pumpUntil([&] { return sort->view()->isVisible(); }));
    *appCpu = 30.2;
    monitor.tick();
    ASSERT_TRUE(pumpUntil([&] {
        // The old snapshot stays in place until the new one arrives, so the figure itself is
        // checked: 12.7 fails the test of more than 30 and 30.2 passes it.
        return !monitor.sampling() && !monitor.snapshot()->apps.empty() && monitor.snapshot()->apps[0].cpuPercent > 30;
    }));
    // The section gets its chance to handle the new sample before the checks; without this they
    // could pass just because the update had not reached the page yet.
    pumpQueued();
    // Equal pointers show that the page and its sort menu were kept. A rebuilt page with the same
    // contents would have closed the open menu.
    EXPECT_EQ(section.detail(), page);
    EXPECT_EQ(page->sortPicker(), sort);
    EXPECT_TRUE(sort->view()->isVisible());

    sort->hidePopup();
    EXPECT_TRUE(pumpUntil([&] { return page->appRows()[0].figures.startsWith("30% · "); }))
        << page->appRows()[0].figures.toStdString();
    EXPECT_EQ(section.detail(), page);
}

// A poll of the other Mac's status that answers while the force-quit alert is open: the
// page and the row that asked stay until the alert is answered, the confirmed request goes
// out, and the new status shows after.
TEST_F(MacsSection, APeerPageOutlivesAStatusThatComesWhileTheForceQuitAlertIsOpen) {
    MyMacsView& section = shown();
    ASSERT_TRUE(studioConnected());
    section.select("studio-id");
    MacDetail* page = section.detail();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->appRows().size(), 2u);
    // QPointer turns null when the button is destroyed, which lets the test ask later whether the
    // row survived.
    const QPointer<QPushButton> force = page->appRows()[0].force;
    ASSERT_TRUE(force);
    RemoteStatus busier = secondMacStatus();
    // The first app falls from 96.6 to 55.1, still above the second one's 40.2, so it remains in
    // the first row when sorted by processor use.
    busier.apps[0].cpu = 55.1;
    second->answer("vantor.status", {RemotePayload::message("vantor.status", busier)});

    bool sampled = false, pageKept = false, rowKept = false;
    QTimer answer;
    answer.setInterval(10);
    // The click on the force button does not return until the alert is answered, so everything
    // that must happen while it is open runs from this timer, inside the alert's own event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* alert = dynamic_cast<ForceQuitAlert*>(QApplication::activeModalWidget());
        if (!alert) return;
        // The timer is stopped before pumping: the waits below run the event loop, and another
        // timeout would enter this handler a second time.
        answer.stop();
        clock->advance(3s);
        sampled = pumpUntil([&] { return studio->status() && studio->status()->apps[0].cpu > 55; });
        pumpQueued();
        // Deletions posted with deleteLater are delivered here on purpose, so that a row scheduled
        // for removal shows up as a null pointer and not as one that seems to have survived.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pageKept = section.detail() == page;
        rowKept = !force.isNull();
        // The findings are taken before this click, since it closes the alert and frees the page
        // to show the new status.
        alert->forceButton()->click();
    });
    answer.start();
    force->click();
    // If no alert ever came up, the timer is still running; it must not fire during the waits
    // below.
    answer.stop();
    EXPECT_TRUE(sampled);
    EXPECT_TRUE(pageKept);
    EXPECT_TRUE(rowKept);
    EXPECT_TRUE(pumpUntil([&] { return second->count("vantor.quit") == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return section.detail()->appRows()[0].figures.startsWith("55% · "); }))
        << section.detail()->appRows()[0].figures.toStdString();
    EXPECT_EQ(section.detail(), page);
}

// At text scales up to one and a half the cards' texts read whole in a section 900 wide:
// the columns are as wide as the widest card needs while the section has room, and the
// figures are never cut. build/tests/renders/macs-all-x<scale>-light.png show the grid.
TEST_F(MacsSection, TheCardsTextsReadWholeInTheGridAtLargerText) {
    monitor.tick();
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
    studio = pair("studio-id", "Mac Studio", second->publicKey());
    // The refused state is set directly, with no status, to put its long line on the card. That
    // line is what tests the width of the columns.
    studio->preview(Remote::MacPeer::State::of(Kind::rejected), std::nullopt, false);
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        // The scale must be in force before the section is built, so this object is made first; it
        // lasts for one turn of the loop.
        const TextScaled text(scale);
        MyMacsView& section = shown();
        pumpQueued();
        ASSERT_NE(section.allMacs(), nullptr);
        const QStringList texts = shownTexts(*section.allMacs());
        EXPECT_TRUE(texts.contains("код не принят — нужна новая ссылка")) << texts.join('|').toStdString();
        for (const QWidget* card : section.allMacs()->cards()) {
            for (const QueueWidgets::LineText* line : linesOf(*card))
                EXPECT_GE(line->width(), line->sizeHint().width()) << line->text().toStdString();
            for (const QLabel* label : card->findChildren<QLabel*>()) {
                // A hidden or empty label has nothing to cut, and a wrapping label may rightly be
                // narrower than its hint, so these are left out of the width check.
                if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
                    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                }
            }
        }
        appLabels::expectWhole(*section.allMacs()->widget(), "the grid of Macs");
        // The scales give the names macs-all-x1-light, macs-all-x1.25-light and
        // macs-all-x1.5-light.
        render(QStringLiteral("macs-all-x%1-light").arg(scale));
    }
}

// A refusal's line joins the add-a-Mac panel: the panel grows to hold it, and the
// instruction above it stays whole, at every text scale up to one and a half.
TEST_F(MacsSection, TheAddPanelGrowsForARefusalAndKeepsItsTextsWhole) {
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        const TextScaled text(scale);
        MyMacsView& section = shown();
        section.addButton()->click();
        auto* sheet = dynamic_cast<AddMacSheet*>(section.adding());
        ASSERT_NE(sheet, nullptr);
        pumpQueued();
        // The link carries an id and no name, key or code, so the panel refuses it and shows its
        // error line.
        sheet->field()->setText(QStringLiteral("tavrinvantor://peer?id=x"));
        sheet->addButton()->click();
        ASSERT_FALSE(sheet->error()->isHidden());
        pumpQueued();
        labelFit::expectWhole(*sheet, "the add-a-Mac panel over the section");
        sheet->cancelButton()->click();
        // The panel must be gone before the next turn, where shown() destroys the window it lies
        // over.
        ASSERT_TRUE(pumpUntil([&] { return section.adding() == nullptr; }));
    }
}

TEST_F(MacsSection, ScreenOpensTheViewerAtALoopbackPortWhoseBytesGoThroughTheLink) {
    VncViewer viewer;
    MyMacsView& section = shown();
    ASSERT_TRUE(studioConnected());
    section.select("studio-id");
    ASSERT_NE(section.screenButton(), nullptr);
    // "Экран" with its symbol; while it asks, a turning indicator in their place.
    pumpQueued();
    EXPECT_EQ(section.screenButton()->text(), "Экран");
    EXPECT_FALSE(section.screenButton()->icon().isNull());
    EXPECT_FALSE(section.screenButton()->spinner()->isVisible());
    // The width is noted while the text is showing and compared once the indicator has taken its
    // place, after a layout pass: the button must not shrink when its text is empty.
    const int width = section.screenButton()->width();
    section.screenButton()->click();
    // These checks follow the click with no pumping between them, so the asking state has to be
    // set within the click itself, before any answer can arrive.
    EXPECT_TRUE(section.screenButton()->asking());
    EXPECT_FALSE(section.screenButton()->isEnabled());
    EXPECT_TRUE(section.screenButton()->text().isEmpty());
    EXPECT_TRUE(section.screenButton()->spinner()->isVisible());
    pumpQueued();
    EXPECT_EQ(section.screenButton()->width(), width);
    ASSERT_TRUE(pumpUntil([&] { return !viewer.urls.empty(); }));
    EXPECT_EQ(section.screenButton()->text(), "Экран");
    EXPECT_FALSE(section.screenButton()->spinner()->isVisible());
    const QUrl url = viewer.urls.front();
    EXPECT_EQ(url.scheme(), "vnc");
    EXPECT_EQ(url.host(), "127.0.0.1");
    ASSERT_GT(url.port(), 0);
    EXPECT_FALSE(section.screenButton()->asking());
    // The port belongs to a listener on this side. The 12 bytes go into it, through the link to
    // the second Mac, and must return unchanged by the same way.
    EXPECT_EQ(echoedThrough(static_cast<std::uint16_t>(url.port()), "RFB 003.008\n"), "RFB 003.008\n");
}

TEST_F(MacsSection, ARefusalAndASilentMacAreToldInTheAlert) {
    VncViewer viewer;
    MyMacsView& section = shown();
    ASSERT_TRUE(studioConnected());
    section.select("studio-id");
    // This Mac is not in that Mac's list of screen viewers.
    Term::TermMessage refused = RemotePayload::bare("screen.closed");
    refused.error = "not-allowed";
    second->answer("screen.open", {refused});
    section.screenButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return section.screenButton()->problem().has_value(); }));
    EXPECT_EQ(*section.screenButton()->problem(), ScreenButton::refusalText(RemoteScreen::Refusal::notAllowed));
    ASSERT_NE(section.screenButton()->alert(), nullptr);
    EXPECT_EQ(section.screenButton()->alert()->text().toStdString(), *section.screenButton()->problem());
    section.screenButton()->alert()->accept();
    // The first problem has to be cleared before the second request, or the wait for a problem
    // further down would be met by the old one.
    ASSERT_TRUE(pumpUntil([&] { return !section.screenButton()->problem(); }));

    // No answer: the text of a silent Mac once 15 seconds have passed, not before.
    second->answer("screen.open", {});
    // The refused request has been counted already, so the wait is for one more than the present
    // count. The clock is moved only after the second Mac has received the request.
    const std::size_t asked = second->count("screen.open");
    section.screenButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return second->count("screen.open") == asked + 1; }));
    // 14,999 ms leave the button asking, and one more millisecond reaches the 15,000 ms limit, so
    // the boundary is tested from both sides.
    clock->advance(14999ms);
    pumpQueued();
    EXPECT_TRUE(section.screenButton()->asking());
    clock->advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return section.screenButton()->problem().has_value(); }));
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with these words.
    EXPECT_EQ(section.screenButton()->problem()->rfind("Тот Mac не ответил", 0), 0u);
    EXPECT_TRUE(viewer.urls.empty());
    section.screenButton()->alert()->accept();
}

// Two entries of one Mac, both connected: pairing it again closes both links.
TEST_F(MacsSection, PairingAMacAgainClosesTheLinkOfEveryEntryItReplaces) {
    const std::string key = second->publicKey();
    // The doubled list is written as stored JSON, because add() replaces an entry with the same id
    // and could not produce it.
    const std::string twice = Json::toJson(std::vector<Remote::MacPeer::Paired>{{"studio-id", "A", key},
                                                                               {"studio-id", "B", key}},
                                           Json::Form::wire)
                                  .value();
    // The running list is destroyed before the key is written, so it cannot store its own entries
    // over the prepared ones.
    macs.reset();
    defaults().set(MyMacs::key, DefaultsData{twice});
    makeMacs();
    ASSERT_EQ(macs->peers().size(), 2u);
    // The copies keep both old entries alive after the list drops them, so their state can still
    // be read below.
    const std::vector<MyMacs::Peer> old = macs->peers();
    macs->startWatching();
    ASSERT_TRUE(pumpUntil([&] {
        return old[0]->state().kind == Kind::connected && old[1]->state().kind == Kind::connected;
    }));
    ASSERT_TRUE(pumpUntil([&] { return second->handshakes() == 2u; }));
    const MyMacs::Peer fresh = pair("studio-id", "C", key);
    ASSERT_EQ(macs->peers().size(), 1u);
    EXPECT_EQ(macs->peers()[0], fresh);
    EXPECT_TRUE(pumpUntil([&] { return old[0]->state().kind != Kind::connected && old[1]->state().kind != Kind::connected; }));
    // Only the new entry connects again.
    ASSERT_TRUE(pumpUntil([&] { return second->handshakes() == 3u; }));
    // Half a minute passes on the links' clock, giving a pending reconnect the chance to fire. The
    // count staying at 3, two old links and one new, shows that the replaced entries do not come
    // back.
    clock->advance(30s);
    pumpQueued();
    EXPECT_EQ(second->handshakes(), 3u);
    EXPECT_NE(old[0]->state().kind, Kind::connected);
    EXPECT_NE(old[1]->state().kind, Kind::connected);
    macs->stopWatching();
}

// A figure beyond any double (1e400 on the wire) makes the whole status unreadable; one
// beyond any whole number (1e300) is a dash and an empty bar on the page too.
TEST_F(MacsSection, AFigureBeyondAnyNumberIsADashOnThePage) {
    const std::string wire = Json::toJson(secondMacStatus(), Json::Form::wire).value();
    // The text is matched with its value, so the status's own figure is replaced and not an app's,
    // whose cpu is 96.6 or 40.2.
    const std::string cpu = "\"cpu\":1.37";
    ASSERT_NE(wire.find(cpu), std::string::npos);
    const auto withCpu = [&](const char* figure) {
        std::string changed = wire;
        return changed.replace(changed.find(cpu), cpu.size(), std::string("\"cpu\":") + figure);
    };
    // A double ends near 1.8e308, so 1e400 cannot be held and decoding fails. 1e300 can be held,
    // but as a percentage it is far beyond the 9.2e18 of a 64-bit integer, so the page must not
    // convert it.
    EXPECT_FALSE(Json::fromJson<RemoteStatus>(withCpu("1e400"), Json::Form::wire));
    const std::optional<RemoteStatus> decoded = Json::fromJson<RemoteStatus>(withCpu("1e300"), Json::Form::wire);
    ASSERT_TRUE(decoded);
    MacDetail::Options options;
    options.status = decoded;
    options.subtitle = "в этой сети";
    MacDetail page(options);
    const QStringList texts = shownTexts(page);
    EXPECT_TRUE(texts.contains("—")) << texts.join('|').toStdString();
    // The bar is the separator of the join, so "%|" finds a text ending in a percent sign: the
    // figure must be a dash and not a number.
    EXPECT_FALSE(texts.join('|').contains("%|")) << texts.join('|').toStdString();
}

TEST_F(MacsSection, Renders) {
    monitor.tick();
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
    {
        MyMacsView& section = shown();
        ASSERT_TRUE(studioConnected());
        (void)section;
        render("macs-all-light");
    }
    for (const auto& [name, direction] : {std::pair{QStringLiteral("macs-all-dark"), Qt::LeftToRight},
                                          std::pair{QStringLiteral("macs-all-dark-he"), Qt::RightToLeft}}) {
        shown(direction, true);
        pumpQueued();
        render(name);
    }
    for (const bool dark : {false, true}) {
        const QString tone = dark ? "-dark" : "-light";
        shown(Qt::LeftToRight, dark).select("this");
        render("mac-detail-this" + tone);
        shown(Qt::LeftToRight, dark).select("studio-id");
        render("mac-detail-peer" + tone);
    }
    // A Mac that is nowhere to be found: its page waits.
    const MyMacs::Peer missing = pair("missing-id", "MacBook Air", std::string(32, 'm'));
    for (const bool dark : {false, true}) {
        shown(Qt::LeftToRight, dark).select("missing-id");
        render(QStringLiteral("mac-waiting") + (dark ? "-dark" : "-light"));
    }
}

// The screen-sharing server: echoes what each connection sends.
class EchoServer {
public:
    // The address has port 0, so the system picks a free one and getsockname reads it back. The
    // thread starts last, when the socket is listening and port is set.
    EchoServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                // Connections are served one after another: the next is accepted once the current
                // one has ended. A failed accept ends the thread, which is how the destructor
                // stops it.
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                char buffer[4096];
                for (ssize_t n; (n = ::read(c, buffer, sizeof buffer)) > 0;)
                    if (::write(c, buffer, static_cast<std::size_t>(n)) != n) break;
                ::close(c);
            }
        });
    }
    ~EchoServer() {
        ::shutdown(fd_, SHUT_RDWR);
        // The shutdown above wakes the waiting accept, and the socket is closed after the join, so
        // its number cannot be reused while the thread may still call accept on it.
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port = 0;

private:
    int fd_ = -1;
    std::thread thread_;
};

// "Экран" against the remote gateway itself: this Mac paired with itself (TAVRIN_SELF_PEER),
// its gateway on 127.0.0.1 found in the test's registry, its screen port a loopback echo
// server. Allowed in screen.json, the viewer's bytes come back through the gateway; not
// listed there, the alert says the other Mac did not allow it.
class ScreenThroughGateway : public ::testing::Test {
protected:
    void SetUp() override {
        RemoteIdentity::setFolderOverride(top / "remote");
        RemoteIdentity::setEnabled(true);
        // The relay base is shared by the whole process, so the old value is kept and put back in
        // TearDown.
        savedBase = Remote::VantorRelayURL::base();
        Remote::VantorRelayURL::setBase("ws://127.0.0.1:9/api/vantor-relay/v1/");  // nothing answers
        UserDefaults::open(QueueGuardSettings::suite)->remove(MyMacs::key);
        // This Mac's viewer key is a paired device of its own gateway.
        RemoteIdentity::saveDevices({{"Этот ноутбук", {RemoteIdentity::viewerKey().publicKey()}, RemoteIdentity::now(),
                                      std::nullopt}});
        host = std::make_unique<fakeHost::FakeHost>((top / "host" / "term.sock").string(),
                                                    [](Term::TermConnection&, const Term::TermFrame&) {});
        Term::RemoteGateway::Options options;
        options.discovery = registry;
        options.listenHost = "127.0.0.1";
        // The echo server is a member and is already listening when SetUp runs, so its port is
        // known here.
        options.screenPort = vnc.port;
        gateway = Term::RemoteGateway::make((top / "host" / "term.sock").string(), options);
        gateway->useRelay = false;
        gateway->services = [](const Term::TermMessage& m) -> std::optional<Term::TermMessage> {
            // Only the status is answered here; nullopt hands every other operation, the screen
            // request among them, back to the gateway.
            if (m.op != "vantor.status") return std::nullopt;
            RemoteStatus s;
            s.macName = "Mac Studio";
            s.level = "busy";
            s.cpu = 1.37;
            return RemotePayload::message("vantor.status", s);
        };
        gateway->start();
        // The gateway's port is known some time after start(), so it is awaited before this Mac is
        // paired with it.
        ASSERT_TRUE(pumpUntil([&] { return gateway->state().port.has_value(); }));

        MyMacs::Options macOptions;
        macOptions.surroundings = [this] {
            Remote::MacPeer::Surroundings around;
            around.main = [](std::function<void()> work) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
            };
            around.discovery = registry;
            return around;
        };
        // The list is told that TAVRIN_SELF_PEER is set without touching the real environment; the
        // pairing below uses this Mac's own id and key.
        macOptions.environment = [](const char* name) {
            return std::string(name) == "TAVRIN_SELF_PEER" ? std::optional<std::string>("1") : std::nullopt;
        };
        macs = std::make_unique<MyMacs>(std::move(macOptions));
        const Remote::PairingInfo own{RemoteIdentity::macID(), "Mac Studio", RemoteIdentity::identityKey().publicKey(),
                                      "CODE2345"};
        auto added = macs->add(own.link());
        ASSERT_TRUE(std::holds_alternative<MyMacs::Peer>(added));
        peer = std::get<MyMacs::Peer>(added);
    }
    // The viewing side is taken down first: window, peer and list, then their queued work. The
    // gateway stops after that, and its host, whose socket path it was given, goes last.
    void TearDown() override {
        window.reset();
        peer.reset();
        macs.reset();
        pumpQueued();
        if (gateway) gateway->stop();
        gateway.reset();
        host.reset();
        monitor.willTerminate();
        UserDefaults::open(QueueGuardSettings::suite)->remove(MyMacs::key);
        Remote::VantorRelayURL::setBase(savedBase);
        RemoteIdentity::setFolderOverride(std::nullopt);
    }

    // The section at this Mac's own page, its link up.
    ScreenButton& screenButton() {
        // The button returned below belongs to the section in this window, so the reference is
        // good until the window is replaced or TearDown resets it.
        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(900, 600);
        auto* section = new MyMacsView(monitor, *macs, {"Этот ноутбук", "relay.example"}, window.get());
        section->resize(900, 600);
        window->show();
        EXPECT_TRUE(pumpUntil([&] { return peer->state().kind == Kind::connected; })) << peer->state().text();
        section->select(peer->id());
        EXPECT_NE(section->screenButton(), nullptr);
        return *section->screenButton();
    }

    TestFolder top;
    EchoServer vnc;
    std::string savedBase;
    std::shared_ptr<Discovery::Registry> registry = Discovery::inMemory();
    std::unique_ptr<fakeHost::FakeHost> host;
    std::shared_ptr<Term::RemoteGateway> gateway;
    std::unique_ptr<MyMacs> macs;
    MyMacs::Peer peer;
    Monitor monitor{quietMonitor()};
    std::unique_ptr<QWidget> window;
};

TEST_F(ScreenThroughGateway, AllowedTheViewerGetsALoopbackPortWhoseBytesComeBackFromTheScreenServer) {
    // The permission is stored under the base64url form of the viewer's public key and is given
    // before the button asks.
    RemoteIdentity::setScreen(Remote::base64URLEncoded(RemoteIdentity::viewerKey().publicKey()), true);
    VncViewer viewer;
    ScreenButton& button = screenButton();
    ASSERT_TRUE(button.isEnabled());
    button.click();
    // The wait ends on either outcome, so a refusal fails at the next line with its own text
    // instead of running out the wait.
    ASSERT_TRUE(pumpUntil([&] { return !viewer.urls.empty() || button.problem(); }));
    ASSERT_FALSE(button.problem()) << *button.problem();
    const QUrl url = viewer.urls.front();
    EXPECT_EQ(url.toString().toStdString().rfind("vnc://127.0.0.1:", 0), 0u) << url.toString().toStdString();
    EXPECT_EQ(echoedThrough(static_cast<std::uint16_t>(url.port()), "RFB 003.008\n"), "RFB 003.008\n");
}

TEST_F(ScreenThroughGateway, NotInScreenJsonTheAlertSaysTheOtherMacDidNotAllowIt) {
    VncViewer viewer;
    // No screen permission is given in this test. Being a paired device lets the link connect, but
    // that alone does not open the screen.
    ScreenButton& button = screenButton();
    button.click();
    ASSERT_TRUE(pumpUntil([&] { return button.problem().has_value(); }));
    EXPECT_EQ(*button.problem(), ScreenButton::refusalText(RemoteScreen::Refusal::notAllowed));
    EXPECT_TRUE(viewer.urls.empty());
    // The alert is answered so that none is left open when TearDown destroys the window.
    button.alert()->accept();
}

}  // namespace
}  // namespace myMacsViewTest

#include "MyMacsViewTest.moc"
