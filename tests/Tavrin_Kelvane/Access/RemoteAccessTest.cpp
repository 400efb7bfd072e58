// The remote-access section: its texts, the switch with the session host behind it, the
// pairing block and its QR code, the device rows and their permission files, the watchdog
// line and the screen-server warning, and its renders.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/Access/AccessProbes.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "LabelFit.hpp"
#include "Tavrin_Kelvane/Terminals/HostFixture.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "Platform/Bounded.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "Tavrin_Kelvane/Access/AccessTexts.hpp"
#include "Tavrin_Kelvane/Access/DeviceRow.hpp"
#include "Tavrin_Kelvane/Access/PairingQR.hpp"
#include "Tavrin_Kelvane/Access/RemoteAccessView.hpp"
#include "Tavrin_Kelvane/Access/ScreenSharingWarning.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remoteAccessTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fixed present that the tests count back from and hand to the view as its clock. Despite the
// name it is 14:13:20 UTC.
const Date noon = Clock::fromSecondsSince1970(1'790'000'000);

using AccessProbes::modeOf;

// Finds `text` as part of a visible label's text. Labels inside a hidden part do not count, nor do
// the words on buttons and check boxes.
bool shows(const QWidget& root, const QString& text) {
    for (const QString& t : AccessProbes::shownTexts(root))
        if (t.contains(text)) return true;
    return false;
}

// A listener on 127.0.0.1 at a port the system picks, closed with the object; `close()`
// before then leaves the port refusing.
struct Listener {
    // -1 stands for closed, so that close() can be called more than once.
    int fd = -1;
    std::uint16_t port = 0;
    // Port 0 lets the system choose; another value asks for exactly that port. On failure `port`
    // stays 0, and that is how a test sees that there is no listener.
    explicit Listener(std::uint16_t at = 0) {
        // SOCK_CLOEXEC keeps a program started by a test from inheriting the socket, which would
        // hold the port open after close().
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Without SO_REUSEADDR, taking the same port again soon after closing it could fail while
        // old connections linger.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(at);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) return;
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        // The bound address is read back because the request may have been for port 0. The number
        // comes in network byte order.
        port = ntohs(address.sin_port);
    }
    void close() {
        if (fd >= 0) ::close(fd);
        // Forgetting the number keeps the destructor from closing it a second time, when it may
        // already belong to another open file. `port` keeps its value.
        fd = -1;
    }
    ~Listener() { close(); }
};

// A device whose key is `keyByte` repeated 32 times, added two days before `noon`. Calling it
// again with the same name and byte gives the same id, whatever `lastSeen` is, so tests use it
// both to save a device and to name it later.
RemoteIdentity::Device device(const std::string& name, char keyByte, std::optional<Date> lastSeen = std::nullopt) {
    return RemoteIdentity::Device{name, RemoteIdentity::Base64Bytes{std::string(32, keyByte)}, noon - 48h, lastSeen};
}

// The code that pairing.json holds, or an empty string when the file or its code is absent: a
// missing file is read as an empty object.
std::string storedCode(const fs::path& remote) {
    const std::optional<Json::Value> code =
        Json::Value::parse(Files::read(remote / "pairing.json").value_or("{}"), Json::Form::store).member("code");
    return code ? code->asText() : "";
}

TEST(AccessTexts, DeviceKindsContactLinesAndTheWatchdogLine) {
    const struct {
        const char* name;
        AccessTexts::DeviceKind kind;
        const char* symbol;
    } kinds[] = {
        {"iPad mini", AccessTexts::DeviceKind::phone, "ipad"},
        {"Mac mini", AccessTexts::DeviceKind::mac, "laptopcomputer"},
        {"macbook of the iphone team", AccessTexts::DeviceKind::phone, "iphone"},  // any letter case
        {"iPad and iPhone", AccessTexts::DeviceKind::phone, "iphone"},
        {"IPAD", AccessTexts::DeviceKind::phone, "ipad"},
    };
    // The table fixes which word wins when a name holds several: iphone beats both ipad and mac,
    // and ipad beats the mini it shares with the Mac.
    for (const auto& k : kinds) {
        EXPECT_EQ(AccessTexts::kind(k.name), k.kind) << k.name;
        EXPECT_EQ(AccessTexts::symbol(k.name), k.symbol) << k.name;
    }

    EXPECT_EQ(AccessTexts::contactLine(std::nullopt, noon), "ещё не подключался");
    EXPECT_EQ(AccessTexts::contactLine(noon - 26h, noon), "был на связи вчера");
    EXPECT_EQ(AccessTexts::contactLine(noon - 5min, noon), "был на связи 5 минут назад");

    const QLocale c(QLocale::C);
    EXPECT_EQ(AccessTexts::watchdogSummary({"iPhone", "iPad"}, std::nullopt, "relay.example", noon, c),
              "Сторож relay.example: включён (iPhone, iPad), отметок ещё не было");
    // A mark from the same day is shown with its time alone, so the current year must not appear.
    // The mark three days back needs the date as well and is therefore longer.
    const QString today = AccessTexts::watchdogSummary({"iPhone"}, noon - 1min, "relay.example", noon, c);
    EXPECT_TRUE(today.startsWith("Сторож relay.example: включён (iPhone), последняя отметка ")) << today.toStdString();
    EXPECT_FALSE(today.contains(QString::number(QDateTime::currentDateTime().date().year()))) << today.toStdString();
    const QString earlier = AccessTexts::watchdogSummary({"iPhone"}, noon - 72h, "relay.example", noon, c);
    EXPECT_GT(earlier.size(), today.size()) << earlier.toStdString();  // the date stands in front of the time
}

// A remote folder of the test's own, with remote access on or off.
class AccessView : public ::testing::Test {
protected:
    // The override has to be in place before a test saves devices or makes a view, so that both
    // work in the test's folder. HOME may name a folder that does not exist yet, so it is created.
    void SetUp() override {
        RemoteIdentity::setFolderOverride(remote);
        if (const char* home = std::getenv("HOME")) fs::create_directories(home);
    }
    // Session hosts that a test started are ended first, while the override still holds.
    void TearDown() override {
        HostFixture::endHostsStartedHere();
        RemoteIdentity::setFolderOverride(std::nullopt);
    }

    // Short intervals let a test that waits for a refresh or a port check go on after fractions of
    // a second. The `notified` callback reads the fixture's set when it is called, so a test may
    // fill the set at any time before the view asks.
    RemoteAccessView::Options options() {
        RemoteAccessView::Options o;
        o.tick = 50ms;
        o.relayHost = "relay.example";
        o.screen.whileOff = 100ms;
        o.screen.whileOn = 100ms;
        o.notified = [this] { return notified; };
        return o;
    }
    // Switches remote access on through the folder and not through a view, so a view made
    // afterwards starts switched on.
    void turnOn() {
        RemoteIdentity::setEnabled(true);
        ASSERT_TRUE(RemoteIdentity::isEnabled());
    }

    TestFolder top;
    // Built from `top`, which must therefore be declared before it. The folder itself is not
    // created here; one test puts a link in its place.
    fs::path remote = top / "remote";
    std::set<std::string> notified;
};

TEST_F(AccessView, SwitchingOnWritesTheMarkerAndStartsTheSessionHost) {
    RemoteAccessView::Options o = options();
    o.tool = TAVVAN_BINARY;
    RemoteAccessView view(o);
    EXPECT_FALSE(view.enabledSwitch()->isChecked());
    EXPECT_FALSE(view.devicePart()->isVisibleTo(&view));
    view.enabledSwitch()->click();
    EXPECT_TRUE(view.enabledSwitch()->isChecked());
    EXPECT_EQ(modeOf(remote / "enabled"), 0600u);
    EXPECT_TRUE(view.devicePart()->isVisibleTo(&view));
    // The host is started in the background, so the event loop has to run until the attempt is
    // over. Only then do the missing error text and an answer on the real socket mean anything.
    ASSERT_TRUE(pumpUntil([&] { return !view.starting(); }));
    EXPECT_FALSE(view.hostError()->isVisibleTo(&view));
    EXPECT_TRUE(Term::TermHostLauncher::answers(Term::TermPaths::socketPath()));

    view.enabledSwitch()->click();
    // Removing the marker is what switches access off; the device part goes with it.
    EXPECT_FALSE(fs::exists(remote / "enabled"));
    EXPECT_FALSE(view.devicePart()->isVisibleTo(&view));
}

// A host that never comes is waited for off the GUI thread: a 10-ms timer keeps its pace
// the whole time, and the failure shows once the wait is over.
TEST_F(AccessView, AHostThatDoesNotComeNeitherBlocksNorHidesTheFailure) {
    const fs::path tool = top / "tavvan";
    ASSERT_TRUE(Files::writeAtomically(tool, "#!/bin/sh\nsleep 4\n", 0700));
    RemoteAccessView::Options o = options();
    o.tool = tool;
    // A path nobody listens on, so that a host already running elsewhere cannot answer in place of
    // the tool.
    o.socket = (top / "nobody.sock").string();
    RemoteAccessView view(o);

    AccessProbes::Pace pace;
    view.switchTo(true);
    pace.start();
    // Had switchTo waited for the host itself, the attempt would be over by now and this would be
    // false. The timer then watches the rest of the wait.
    EXPECT_TRUE(view.starting());
    ASSERT_TRUE(pumpUntil([&] { return !view.starting(); }));
    // Blocked, the timer would have waited the whole start (5 s).
    EXPECT_GE(pace.elapsed(), 4000);
    // Blocked, the timer would have waited the whole start; a busy machine makes it late by far less.
    EXPECT_LT(pace.worst(), 1000);
    EXPECT_TRUE(view.hostError()->isVisibleTo(&view));
    EXPECT_EQ(view.hostError()->text(), RemoteAccessView::hostErrorText);
    EXPECT_TRUE(view.pairButton()->isVisibleTo(&view));  // the device part stays usable

    // Switching off clears the old failure, so it does not stand beside a switch that is off.
    view.switchTo(false);
    EXPECT_FALSE(view.hostError()->isVisibleTo(&view));
}

// The switch shows what the folder holds after the write, not the owner's wish.
TEST_F(AccessView, AFolderThatTakesNoMarkerShowsTheSwitchOff) {
    fs::create_directories(top / "elsewhere");
    fs::create_directory_symlink(top / "elsewhere", remote);  // a remote folder that is a link is refused
    RemoteAccessView view(options());
    view.enabledSwitch()->click();
    EXPECT_FALSE(view.enabledSwitch()->isChecked());
    EXPECT_FALSE(view.devicePart()->isVisibleTo(&view));
    // The marker must not have been written through the link into the folder it points to.
    EXPECT_FALSE(fs::exists(top / "elsewhere/enabled"));
}

TEST_F(AccessView, AReadOnlyFolderShowsTheSwitchOff) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directories(remote);
    // Reading and entering stay allowed and only writing is refused, so the view can look at the
    // folder but cannot create the marker.
    fs::permissions(remote, fs::perms::owner_read | fs::perms::owner_exec);
    RemoteAccessView view(options());
    view.enabledSwitch()->click();
    EXPECT_FALSE(view.enabledSwitch()->isChecked());
    // Write access is given back so that the test's folder can be cleared away.
    fs::permissions(remote, fs::perms::owner_all);
}

TEST_F(AccessView, APairingShowsItsCodeUntilCancelledOffOrUsed) {
    turnOn();
    RemoteAccessView view(options());
    EXPECT_TRUE(shows(view, "Пока нет"));
    view.pairButton()->click();
    ASSERT_TRUE(view.pairing());
    ASSERT_NE(view.cancelButton(), nullptr);
    // The code on screen has to be the stored one, as the file is what a connecting device is
    // checked against.
    EXPECT_EQ(storedCode(remote), view.pairing()->code);
    EXPECT_TRUE(shows(view, QString::fromStdString("Код: " + view.pairing()->code)));
    EXPECT_TRUE(shows(view, "Действует до "));

    view.cancelButton()->click();
    EXPECT_FALSE(fs::exists(remote / "pairing.json"));  // the shown code no longer admits anyone
    // The file is gone as soon as the click returns, but the buttons are only looked at after the
    // queued work has run.
    ASSERT_TRUE(pumpQueued());
    EXPECT_NE(view.pairButton(), nullptr);
    EXPECT_EQ(view.cancelButton(), nullptr);

    view.pairButton()->click();
    // Switching off in the middle of a pairing must withdraw the code too, or it would be valid
    // again when access is switched back on.
    view.switchTo(false);
    EXPECT_FALSE(fs::exists(remote / "pairing.json"));
    view.switchTo(true);
    EXPECT_NE(view.pairButton(), nullptr);  // the button, not the old code
    EXPECT_FALSE(view.pairing());

    // A device that uses the code ends the block at the next tick and gets its row.
    view.pairButton()->click();
    // Copied first, because the pairing disappears from the view once the code has been used.
    const std::string code = view.pairing()->code;
    // Plays the part of a connecting device: a key of 32 bytes and a greeting that carries the
    // code. The view is not told and finds the new device by itself.
    ASSERT_TRUE(RemoteIdentity::authorize(std::string(32, 'p'), Remote::RemoteHello::make("iPhone", std::nullopt, code)));
    ASSERT_TRUE(pumpUntil([&] { return view.pairButton() != nullptr && view.rows().size() == 1; }));
    EXPECT_EQ(view.rows()[0]->id(), device("iPhone", 'p').id());
}

// Only a new device ends a pairing. Here one device disappears and the other gets a contact time,
// so the list differs from before without anyone having used the code.
TEST_F(AccessView, AShorterListOrAChangedDeviceKeepsTheCode) {
    turnOn();
    RemoteIdentity::saveDevices({device("iPhone", 'a'), device("Mac mini", 'b')});
    RemoteAccessView view(options());
    view.pairButton()->click();
    ASSERT_NE(view.cancelButton(), nullptr);
    RemoteIdentity::saveDevices({device("iPhone", 'a', noon)});
    // Waiting for the single row proves that the view has taken in the new list; checked earlier,
    // the code would still be there in any case.
    ASSERT_TRUE(pumpUntil([&] { return view.rows().size() == 1; }));
    EXPECT_NE(view.cancelButton(), nullptr);
    EXPECT_TRUE(view.pairing());
}

// Follows the permissions from the check boxes to the files and back: granting to two devices,
// revoking one, then taking away the last grant.
TEST_F(AccessView, RowsWriteThePermissionFilesAndRevokeForgets) {
    turnOn();
    RemoteIdentity::saveDevices({device("iPad mini", 'i'), device("Mac mini", 'm')});
    RemoteAccessView view(options());
    ASSERT_EQ(view.rows().size(), 2u);
    DeviceRow& tablet = *view.rows()[0];
    // A tablet counts as a phone and cannot be allowed to send jobs, so its row has no such box.
    // The Mac's row has one.
    EXPECT_EQ(tablet.runnerBox(), nullptr);
    EXPECT_EQ(tablet.screenBox()->toolTip(), DeviceRow::phoneScreenTip);
    EXPECT_EQ(view.rows()[1]->screenBox()->toolTip(), DeviceRow::macScreenTip);
    ASSERT_NE(view.rows()[1]->runnerBox(), nullptr);
    EXPECT_EQ(view.screenWarning(), nullptr);

    const std::string tabletID = device("iPad mini", 'i').id(), macID = device("Mac mini", 'm').id();
    // The rows are asked for anew after each click and its queued work, so no pointer to a row
    // from an earlier list is used.
    view.rows()[1]->screenBox()->click();
    ASSERT_TRUE(pumpQueued());
    view.rows()[0]->screenBox()->click();
    ASSERT_TRUE(pumpQueued());
    view.rows()[1]->runnerBox()->click();
    ASSERT_TRUE(pumpQueued());
    // The Mac is ticked first, yet the file lists the ids in sorted order, so the expected text
    // must not depend on the order of the clicks.
    std::vector<std::string> sorted{tabletID, macID};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Files::read(remote / "screen.json").value_or(""), "[\"" + sorted[0] + "\",\"" + sorted[1] + "\"]");
    EXPECT_EQ(modeOf(remote / "screen.json"), 0600u);
    EXPECT_TRUE(RemoteIdentity::runnerAllowed(macID));
    EXPECT_TRUE(view.rows()[1]->screenBox()->isChecked());
    // The warning exists as soon as some device may see the screen, whether or not a screen server
    // is running.
    EXPECT_NE(view.screenWarning(), nullptr);

    // Revoking removes the row and takes the device out of both permission files, so no grant is
    // left behind for its id. The tablet's own grant must survive.
    view.rows()[1]->revokeButton()->click();
    ASSERT_TRUE(pumpQueued());
    ASSERT_EQ(view.rows().size(), 1u);
    EXPECT_EQ(RemoteIdentity::screenIDs(), std::set<std::string>{tabletID});
    EXPECT_TRUE(RemoteIdentity::runnerIDs().empty());
    view.rows()[0]->screenBox()->click();  // the last device that may see the screen
    ASSERT_TRUE(pumpQueued());
    EXPECT_EQ(view.screenWarning(), nullptr);
}

TEST_F(AccessView, BellsAndTheWatchdogLine) {
    turnOn();
    RemoteIdentity::saveDevices({device("iPhone", 'a', noon - 26h), device("iPad", 'b')});
    notified = {device("iPhone", 'a').id()};
    RemoteAccessView::Options o = options();
    std::optional<RemoteAccessView::Watchers> watchers;
    // Reads the variable above at each call, so assigning to it later is enough to change what the
    // view learns. While it is empty the watchdog line stays hidden.
    o.watchers = [&] { return watchers; };
    o.now = [] { return noon; };
    RemoteAccessView view(o);
    EXPECT_NE(view.rows()[0]->bell(), nullptr);
    EXPECT_EQ(view.rows()[1]->bell(), nullptr);
    EXPECT_TRUE(shows(view, "был на связи вчера"));
    EXPECT_TRUE(shows(view, "ещё не подключался"));
    EXPECT_FALSE(view.watchdogLine()->isVisibleTo(&view));
    // Nothing tells the view about this; the line appears when a later tick asks again.
    watchers = RemoteAccessView::Watchers{{"iPhone", "iPad"}, std::nullopt};
    ASSERT_TRUE(pumpUntil([&] { return view.watchdogLine()->isVisibleTo(&view); }));
    EXPECT_EQ(view.watchdogLine()->text(), "Сторож relay.example: включён (iPhone, iPad), отметок ещё не было");
}

// The contact line follows the clock on the section's tick, with the list unchanged.
TEST_F(AccessView, TheContactLineFollowsTheClock) {
    turnOn();
    RemoteIdentity::saveDevices({device("Mac mini", 'm', noon - 41s)});
    // The callback holds its own share of the counter, so the counter lives as long as some copy
    // of the options does.
    auto clock = std::make_shared<std::atomic<std::int64_t>>(0);
    RemoteAccessView::Options o = options();
    o.now = [clock] { return noon + std::chrono::seconds(clock->load()); };
    RemoteAccessView view(o);
    ASSERT_TRUE(shows(view, AccessTexts::contactLine(noon - 41s, noon)));
    // Remembered to show below that the row was updated in place: a rebuilt row would lose focus
    // and any click in progress.
    const DeviceRow* row = view.rows().at(0);
    *clock = 3600;
    // An hour on, the contact is 1 hour and 41 seconds old, and its line must read as it would for
    // a view made at that moment.
    EXPECT_TRUE(pumpUntil([&] { return shows(view, AccessTexts::contactLine(noon - 41s, noon + 3600s)); }));
    EXPECT_FALSE(shows(view, AccessTexts::contactLine(noon - 41s, noon)));
    EXPECT_EQ(view.rows().at(0), row);
}

// At text scales up to one and a half every text of the section reads whole, with a
// pairing open and a Mac that may send jobs here: the column widens past its width where
// a line needs it. build/tests/renders/access-x<scale>-light.png show it.
TEST_F(AccessView, EveryTextReadsWholeAtTextScalesUpToOneAndAHalf) {
    turnOn();
    RemoteIdentity::saveDevices({device("iPhone Анны", 'a', noon - 26h), device("Mac mini", 'c', noon - 41s)});
    RemoteIdentity::setRunner(device("Mac mini", 'c').id(), true);
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        // Made before the widgets, so they are built at the scaled text size, and destroyed after
        // them at the end of each round.
        const TextScaled text(scale);
        QWidget frame;
        frame.setPalette(TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        // Lets show() lay out and polish the widgets as usual without a window appearing on the
        // desktop.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        RemoteAccessView::Options o = options();
        o.now = [] { return noon; };
        // The frame is the parent and deletes the view.
        auto* view = new RemoteAccessView(o, &frame);
        view->startPairing();
        frame.resize(900, 1400);
        view->resize(900, 1400);
        frame.show();
        ASSERT_TRUE(pumpQueued());
        // The options under the Mac's job box are the widest part of the section, so the check
        // would prove little without them.
        ASSERT_NE(view->rows().at(1)->runnerOptions(), nullptr);
        // The texts that do not get the width they need; joined by line breaks, they name
        // themselves when the test fails.
        const QStringList narrow = narrowTexts(*view->content());
        EXPECT_TRUE(narrow.isEmpty()) << narrow.join('\n').toStdString();
        labelFit::expectWhole(*view->content(), "the remote-access section");
        const QString file = rendersFolder() + QStringLiteral("/access-x%1-light.png").arg(scale);
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
    }
}

TEST(ScreenSharingWarning, ShowsOnlyWhileNothingListens) {
    Listener server;
    ASSERT_NE(server.port, 0);
    ScreenSharingWarning::Options o;
    o.port = server.port;
    o.whileOn = 100ms;
    o.whileOff = 100ms;
    QWidget frame;
    auto* warning = new ScreenSharingWarning(o, &frame);
    // The first check is still on its way, and until it has answered nothing may be claimed about
    // the port.
    EXPECT_FALSE(warning->on());
    EXPECT_FALSE(warning->isVisibleTo(&frame));  // nothing before the first answer
    ASSERT_TRUE(pumpUntil([&] { return warning->answers() >= 1; }));
    EXPECT_EQ(warning->on(), true);
    EXPECT_FALSE(warning->isVisibleTo(&frame));

    server.close();
    ASSERT_TRUE(pumpUntil([&] { return warning->on() == false; }));
    EXPECT_TRUE(warning->isVisibleTo(&frame));
    // The count is kept so that the next wait ends only with a further check, which shows that the
    // warning keeps asking while nothing listens.
    const int answers = warning->answers();
    ASSERT_TRUE(pumpUntil([&] { return warning->answers() > answers; }));  // and asks again
    EXPECT_TRUE(warning->isVisibleTo(&frame));

    // The same port is opened again. Another program may have taken it in between; then `port` is
    // 0 and the test is skipped.
    Listener again(o.port);
    if (again.port != o.port) GTEST_SKIP() << "the port was taken meanwhile";
    ASSERT_TRUE(pumpUntil([&] { return warning->on() == true; }));
    EXPECT_FALSE(warning->isVisibleTo(&frame));
}

TEST(PairingQR, HoldsTheTextInEightPixelModules) {
    const QImage image = PairingQR::image("tavrinvantor://pair?v=1&id=x");
    ASSERT_FALSE(image.isNull());
    // The width is a whole number of modules, so no module is cut or blurred.
    EXPECT_EQ(image.width() % PairingQR::modulePixels, 0);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));  // the quiet zone
    const int corner = PairingQR::quietModules * PairingQR::modulePixels;
    EXPECT_EQ(image.pixelColor(corner, corner), QColor(Qt::black));  // the finder pattern's edge
}

// The renders, light and dark; the pairing's QR code is read back from the light one.
void render(const QString& name, const std::function<RemoteAccessView*(QWidget&)>& make,
            const std::function<void(RemoteAccessView&)>& settle = {}) {
    // Light comes first and dark second; the pairing test counts on this when it takes the first
    // pairing for the light picture.
    for (const bool dark : {false, true}) {
        QWidget frame;
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        // `make` gives the view this frame as its parent, so each round deletes its own view.
        RemoteAccessView* view = make(frame);
        frame.resize(560, 1200);
        view->resize(540, 1200);
        frame.show();
        ASSERT_TRUE(pumpQueued());
        // Runs once the view is shown and before the picture, so a caller can wait for an answer
        // that has to be in it.
        if (settle) settle(*view);
        deliverPosted();
        // The content is shrunk or grown to what it needs, so the picture holds the section
        // without the empty space of the frame.
        view->content()->adjustSize();
        const QString file = rendersFolder() + "/" + name + (dark ? "-dark" : "-light") + ".png";
        EXPECT_TRUE(TavrinDesignTest::savePicture(*view->content(), file)) << file.toStdString();
    }
}

TEST_F(AccessView, RendersThePairingWhoseCodeReadsBackAsTheLink) {
    turnOn();
    // Each render opens a pairing of its own; the light one is read back.
    std::vector<Remote::PairingInfo> pairings;
    render("access-pairing", [&](QWidget& frame) {
        auto* view = new RemoteAccessView(options(), &frame);
        view->startPairing();
        // A copy, since the view and its pairing are gone when the round ends.
        pairings.push_back(*view->pairing());
        return view;
    });
    ASSERT_EQ(pairings.size(), 2u);
    // Opening the second pairing replaced the first in the file, so the stored code is the dark
    // round's, while the link below is the light one's.
    EXPECT_EQ(storedCode(remote), pairings.back().code);
    const std::string link = pairings.front().link(), code = pairings.front().code;
    if (!fs::exists("/usr/bin/zbarimg")) GTEST_SKIP() << "zbarimg is not installed";
    // With --raw the tool prints just the decoded text and no symbol type in front; it adds a line
    // break, which the comparison includes.
    const Bounded::Result read = Bounded::run("/usr/bin/zbarimg", {"--raw", "-q", (rendersFolder() + "/access-pairing-light.png").toStdString()}, 30);
    EXPECT_EQ(read.output, link + "\n");
    EXPECT_NE(link.find("code=" + code), std::string::npos) << link;
}

TEST_F(AccessView, RendersTheDevices) {
    turnOn();
    RemoteIdentity::saveDevices({device("iPhone Анны", 'a', noon - 26h), device("iPad mini", 'b'),
                                 device("Mac mini", 'c', noon - 5min)});
    // Without a device that may see the screen there would be no warning to draw.
    RemoteIdentity::setScreen(device("Mac mini", 'c').id(), true);
    RemoteIdentity::setRunner(device("Mac mini", 'c').id(), true);
    notified = {device("iPhone Анны", 'a').id()};
    // Taking a free port and closing it again gives a number that nothing listens on, so the
    // warning does not depend on a screen server running on this machine.
    Listener refused;
    const std::uint16_t port = refused.port;
    refused.close();
    render(
        "access-devices",
        [&](QWidget& frame) {
            RemoteAccessView::Options o = options();
            o.screen.port = port;
            o.now = [] { return noon; };
            o.watchers = [] { return RemoteAccessView::Watchers{{"iPhone Анны"}, std::nullopt}; };
            return new RemoteAccessView(o, &frame);
        },
        [](RemoteAccessView& view) {
            ASSERT_NE(view.screenWarning(), nullptr);
            // The picture is taken only after the check has found the port refusing, since the
            // warning is hidden until then.
            ASSERT_TRUE(pumpUntil([&] { return view.screenWarning()->on() == false; }));
        });
}

}  // namespace
}  // namespace remoteAccessTest
