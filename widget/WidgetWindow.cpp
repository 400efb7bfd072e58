/*
 * Draws the load summary and keeps it current from two sources that both end in reload(): a timer
 * that each read arms again, and inotify events, which go through reloadAsked() so that a burst
 * costs few reads. The constructor sets up both and does the first read; a descriptor that could
 * not be made stays -1 and its source is left out. entry_ carries the result to paintEvent(). The
 * mouse handlers share pressed_ and dragging_ to tell a click from a drag, and a change of size
 * replaces instance_ and family_ together, so the name held matches the size shown.
 */
#include "widget/WidgetWindow.hpp"

#include "Platform/Paths.hpp"
#include "Platform/ProcessSpawn.hpp"
#include "Platform/ProgramPath.hpp"
#include "TavrinDesign/InsideRoom.hpp"
#include "VantorCore/Text/AppLanguage.hpp"
#include "widget/LoadWidgetView.hpp"
#include "widget/WidgetFigures.hpp"
#include "widget/WidgetPlaces.hpp"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

using LoadWidget::Family;

// At most one read of the file per this many milliseconds.
constexpr int fewestMillisecondsBetweenLoads = 100;

// Waits for the server's reply, so each call costs a round trip. The 0 asks the server to make the
// atom if it does not exist yet; without a reply the result is XCB_ATOM_NONE. The reply is
// allocated by xcb and is the caller's to free.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

QString menuText(const char* russian) { return QString::fromStdString(WidgetFigures::text(russian, Language::current())); }

}  // namespace

WidgetWindow::WidgetWindow(Family family, WidgetInstance instance, LoadWidget::Provider provider)
    : family_(family), instance_(std::move(instance)), provider_(std::move(provider)) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QString::fromUtf8(LoadWidget::displayName.data(), static_cast<int>(LoadWidget::displayName.size())));
    const LoadWidget::Size size = LoadWidget::size(family);
    setFixedSize(size.width, size.height);

    renewal_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (renewal_ >= 0) {
        renewalNotifier_ = new QSocketNotifier(renewal_, QSocketNotifier::Read, this);
        connect(renewalNotifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // Reading clears the expiry count; left unread, it would keep the descriptor readable
            // and the notifier firing. The descriptor does not block, so the loop ends once
            // nothing is left.
            while (::read(renewal_, &expirations, sizeof expirations) > 0) {
            }
            // A folder watch that could not be set before gets another try at each renewal.
            if (watch_ < 0) watchReloads();
            reload();
        });
    }
    // Without inotify the window still renews by the timer, and watchReloads() returns at once.
    reloads_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (reloads_ >= 0) {
        reloadNotifier_ = new QSocketNotifier(reloads_, QSocketNotifier::Read, this);
        connect(reloadNotifier_, &QSocketNotifier::activated, this, [this] { readReloads(); });
    }
    pendingReload_ = new QTimer(this);
    pendingReload_->setSingleShot(true);
    connect(pendingReload_, &QTimer::timeout, this, [this] { reload(); });
    // The watch comes before the first read: a summary replaced between the two then still raises
    // an event, where the other order would miss it until the renewal.
    watchReloads();
    reload();
}

WidgetWindow::~WidgetWindow() {
    // The notifiers go before their descriptors are closed. As children they would otherwise live
    // until the QWidget base is destroyed, watching numbers that are closed or already reused.
    delete renewalNotifier_;
    delete reloadNotifier_;
    if (renewal_ >= 0) ::close(renewal_);
    if (reloads_ >= 0) ::close(reloads_);
}

void WidgetWindow::present() {
    // The native window exists from here on, not yet mapped: the hints go on before the map.
    winId();
    setDesktopHints();
    placeOnScreen();
    show();
}

void WidgetWindow::setDesktopHints() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Off an X display (the offscreen platform has the interface without a connection).
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const auto window = static_cast<xcb_window_t>(winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 4> states{atom(connection, "_NET_WM_STATE_STICKY"),
                                           atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                           atom(connection, "_NET_WM_STATE_SKIP_PAGER"),
                                           atom(connection, "_NET_WM_STATE_BELOW")};
    // Added to what the toolkit put there; it merges its own states in when it maps.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, states.size(), states.data());
    // All bits set is the window manager convention for a window shown on every desktop.
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                        32, 1, &everyDesktop);
    // xcb only queues the requests above; this sends them without waiting for later traffic.
    xcb_flush(connection);
}

void WidgetWindow::placeOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    move(WidgetPlaces::place(family_, screen->availableGeometry()).topLeft());
}

void WidgetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    LoadWidgetView::Look look;
    // Lightness runs from 0 to 255, so a window colour in the darker half selects the dark look.
    look.dark = palette().color(QPalette::Window).lightness() < 128;
    look.language = Language::current();
    LoadWidgetView::paint(painter, QRectF(rect()), entry_ ? entry_->snapshot : std::nullopt, family_, look);
}

// Every read passes here, whether first, renewed or asked for. It covers a delayed read still
// pending, so that timer is stopped, and it restarts the clock reloadAsked() measures from. An
// empty timeline clears entry_, and the view is then painted without a snapshot.
void WidgetWindow::reload() {
    pendingReload_->stop();
    lastLoad_.start();
    const LoadWidget::Timeline timeline = provider_.timeline();
    entry_ = timeline.entries.empty() ? std::nullopt : std::optional(timeline.entries.front());
    armRenewal(timeline.renewAtBootSeconds);
    update();
}

// Spaces out the reads asked for by file events. A request 30 ms after the last read starts the
// timer for the remaining 70 ms, and further requests in that time are dropped because the pending
// read will see their changes too. After 100 ms or more the read is immediate.
void WidgetWindow::reloadAsked() {
    if (pendingReload_->isActive()) return;
    const qint64 since = lastLoad_.isValid() ? lastLoad_.elapsed() : fewestMillisecondsBetweenLoads;
    if (since >= fewestMillisecondsBetweenLoads)
        reload();
    else
        pendingReload_->start(static_cast<int>(fewestMillisecondsBetweenLoads - since));
}

// The time is absolute on the boot clock: 1234.5 becomes 1234 s and 500000000 ns. A new call
// replaces the time set before, a time already past fires at once, and it_interval stays zero, so
// each reading must arm the next.
void WidgetWindow::armRenewal(double bootSeconds) {
    if (renewal_ < 0) return;
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(std::floor(bootSeconds));
    when.it_value.tv_nsec = static_cast<long>((bootSeconds - std::floor(bootSeconds)) * 1e9);
    ::timerfd_settime(renewal_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void WidgetWindow::watchReloads() {
    if (reloads_ < 0) return;
    const std::filesystem::path folder = LoadWidget::reloadFile().parent_path();
    auto watchFolder = [&] {
        // IN_MOVED_TO sees a file renamed into place, IN_CLOSE_WRITE one written directly.
        // IN_ONLYDIR makes the call fail if the path is not a folder.
        watch_ = ::inotify_add_watch(reloads_, folder.c_str(),
                                     IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        // With the folder itself watched, the watch above it has done its work.
        if (watch_ >= 0 && ancestor_ >= 0) {
            ::inotify_rm_watch(reloads_, ancestor_);
            ancestor_ = -1;
        }
        return watch_ >= 0;
    };
    if (watchFolder()) return;
    // Not there yet (the application has not run): the nearest folder above it that is
    // there is watched until the next one down comes, then the folder is tried again
    // (also at once, for one that came in between).
    std::filesystem::path up = folder.parent_path();
    std::error_code ignored;
    while (up != up.parent_path() && !std::filesystem::is_directory(up, ignored)) up = up.parent_path();
    // With only /a present of /a/b/c, /a is watched. Once b appears, readReloads() calls this
    // again and the watch moves down to /a/b, until c can be watched itself.
    if (ancestor_ >= 0) ::inotify_rm_watch(reloads_, ancestor_);
    ancestor_ = ::inotify_add_watch(reloads_, up.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    watchFolder();
}

// Drains all queued events into three flags and acts only afterwards, so many events lead to at
// most one request and the watches do not change while their numbers are being compared.
void WidgetWindow::readReloads() {
    const std::string name = LoadWidget::reloadFile().filename().string();
    // The events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    bool asked = false;
    bool lost = false;
    bool below = false;
    for (;;) {
        const ssize_t n = ::read(reloads_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The kernel sends IN_IGNORED when a watch is gone, for example after its folder was
            // deleted; the number is then of no more use.
            if (event->wd == watch_ && (event->mask & IN_IGNORED)) lost = true;
            else if (event->wd == ancestor_ && (event->mask & IN_ISDIR)) below = true;
            else if (event->wd == watch_ && event->len > 0 && name == event->name) asked = true;
            // Events vary in size: len counts the name with its padding and is 0 without one.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Cleared before the retry, so that a folder deleted and made again counts as missing and then
    // found, which asks for a read.
    if (lost) watch_ = -1;
    if (lost || below) {
        const bool missing = watch_ < 0;
        watchReloads();
        // A folder that has just come may already hold a summary.
        if (missing && watch_ >= 0) asked = true;
    }
    if (asked) reloadAsked();
}

void WidgetWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = event->position().toPoint();
    dragging_ = false;
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    // Small movements stay part of a click: with a drag distance of 10, a move by (4, 5) adds up
    // to 9 and is ignored, while (6, 5) gives 11 and starts the drag.
    if (!dragging_ && (event->position().toPoint() - *pressed_).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
        return;
    if (!dragging_) {
        dragging_ = true;
        // A window manager moves the window itself; without one it follows the pointer here.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            // With the press forgotten, later move events return early and do not compete with the
            // window manager, and a release is no click. The next press resets dragging_.
            pressed_.reset();
            return;
        }
    }
    // pressed_ is relative to the window, so the difference is its new top-left corner: pointer at
    // (500, 300), pressed at (20, 10), gives (480, 290).
    move(event->globalPosition().toPoint() - *pressed_);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Both members must be read before they are reset below.
    const bool click = pressed_ && !dragging_;
    pressed_.reset();
    dragging_ = false;
    if (click) openApplication();
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    auto* sizes = new QActionGroup(&menu);
    const std::array<QString, 3> names{menuText("Маленький"), menuText("Средний"),
                                       menuText("Большой")};
    for (Family f : LoadWidget::families) {
        // The family's numeric value is the index, so the names must stand in the order of its
        // enumerators.
        QAction* action = menu.addAction(names[static_cast<std::size_t>(f)]);
        action->setCheckable(true);
        action->setChecked(f == family_);
        action->setActionGroup(sizes);
        // A size another widget shows is taken.
        if (f != family_) action->setEnabled(WidgetInstance::take(f, instance_.user()).has_value());
        connect(action, &QAction::triggered, this, [this, f] { changeFamily(f); });
    }
    menu.addSeparator();
    connect(menu.addAction(menuText("Открыть Tavrin Kelvane")), &QAction::triggered, this,
            [this] { openApplication(); });
    connect(menu.addAction(menuText("Убрать с рабочего стола")), &QAction::triggered, this,
            [this] { removeFromDesktop(); });
    menu.exec(event->globalPos());
}

void WidgetWindow::changeFamily(Family family) {
    if (family == family_) return;
    // Taken anew, since the menu's check released its hold at once and another copy may have
    // claimed the size meanwhile. On failure the window stays as it is.
    std::optional<WidgetInstance> taken = WidgetInstance::take(family, instance_.user());
    if (!taken) return;
    // The old size's name is released only now that the new one is held, so the window is never
    // without a claim.
    instance_ = std::move(*taken);
    family_ = family;
    const LoadWidget::Size size = LoadWidget::size(family);
    setFixedSize(size.width, size.height);
    // A window keeps its top-left corner as it grows: one by the screen's edge moves back
    // inside its free area.
    if (const QScreen* shown = screen()) move(TavrinDesign::insideRoom(geometry(), shown->availableGeometry()).topLeft());
    update();
}

void WidgetWindow::openApplication() {
    // The running application opens its main window on this request; a start of the
    // program starts it when it is not running (a second copy only ends).
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the request is skipped and only the start below is tried.
    if (bus.isConnected()) {
        QDBusMessage show = QDBusMessage::createSignal("/com/plorva/TavrinVantor", "com.plorva.TavrinVantor", "show");
        show << QString::fromUtf8(LoadWidget::openRequest.data(), static_cast<qsizetype>(LoadWidget::openRequest.size()));
        bus.send(show);
    }
    std::error_code noLink;
    const std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", noLink).parent_path() / "tavrin-kelvane";
    // The program beside this one is preferred to the one ProgramPath finds. noLink is checked
    // first because a failed link read leaves beside a bare relative name.
    std::string program = !noLink && ::access(beside.c_str(), X_OK) == 0 ? beside.string() : ProgramPath::find("tavrin-kelvane");
    if (program.empty()) return;
    ProcessSpawn::Request request;
    request.executable = program;
    request.detach = ProcessSpawn::Detach::session;
    ProcessSpawn::start(request);
}

void WidgetWindow::removeFromDesktop() {
    // A failed removal does not keep the widget from quitting.
    std::error_code ignored;
    std::filesystem::remove(LoadWidget::autostartFile(family_), ignored);
    QCoreApplication::quit();
}
