/*
 * Runs the remote-access section: a switch, the pairing block, the device rows, the watchdog's
 * line and the screen-sharing warning. The lasting state belongs to RemoteIdentity; the view keeps
 * a copy of the device list and the pairing on show, and each show method brings one part of the
 * window in line with them. User actions write first, read back and then redraw. A timer calls
 * refresh(), which picks up changes made elsewhere, such as a new device or a code that has run
 * out.
 */
#include "Tavrin_Kelvane/Access/RemoteAccessView.hpp"

#include "LinkCore/PushNotifier.hpp"
#include "TavrinDesign/ShortTime.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"
#include "Tavrin_Kelvane/Access/AccessTexts.hpp"
#include "Tavrin_Kelvane/Access/DeviceRow.hpp"
#include "Tavrin_Kelvane/Access/HostStart.hpp"
#include "Tavrin_Kelvane/Access/PairingQR.hpp"
#include "Tavrin_Kelvane/SmallViews/Divider.hpp"
#include "Tavrin_Kelvane/Windows/HowItWorks.hpp"
#include "Tavrin_Kelvane/Windows/LayoutRows.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

namespace {

using TavrinDesign::TextStyle;

constexpr const char* explanation =
    "Терминал и обслуживание этого Mac с вашего iPhone, нагрузка этого Mac в «Мои Mac» на другом Mac — дома и вне "
    "дома. Пускаются только связанные устройства, всё шифруется.";

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

// Options left unset are filled in first, because the methods called further down use them without
// a check: showDevices() calls options_.notified() directly, for example.
RemoteAccessView::RemoteAccessView(Options options, QWidget* parent) : QScrollArea(parent), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (options_.socket.empty()) options_.socket = Term::TermPaths::socketPath();
    if (options_.relayHost.empty()) options_.relayHost = AccessTexts::relayHost();
    if (!options_.notified) {
        options_.notified = [] {
            std::set<std::string> ids;
            // The first part of a registration is taken as the device's id; showDevices() looks up
            // device.id() in this set.
            for (const PushNotifier::Registration& registration : PushNotifier::registrations()) ids.insert(registration.first);
            return ids;
        };
    }
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content takes the height its rows need, also for the rows added after it is
    // set: pairing blocks, devices, the warning.
    setWidgetResizable(true);
    setMinimumHeight(400);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);

    content_ = new QWidget(this);
    content_->setFixedWidth(contentWidth);
    // Lets eventFilter() see the content's layout requests and adapt its width.
    content_->installEventFilter(this);
    auto* layout = column(content_, 12);
    layout->setContentsMargins(16, 16, 16, 16);

    auto* head = new QWidget(content_);
    auto* headColumn = column(head, 2);
    switch_ = new QCheckBox(QStringLiteral("Доступ с iPhone и Mac"), head);
    QFont headline = TavrinDesign::fontOfStyle(switch_->font(), TextStyle::headline);
    headline.setWeight(QFont::DemiBold);
    switch_->setFont(headline);
    switch_->setChecked(RemoteIdentity::isEnabled());
    // clicked is not sent by setChecked(), so switchTo() can correct the switch without being
    // called again.
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) { switchTo(on); });
    headColumn->addWidget(switch_);
    headColumn->addWidget(accessLabel(QStringLiteral("Только связанные устройства, всё шифруется."), TextStyle::caption,
                                      Tint::secondary, true, head));
    headColumn->addWidget(new HowItWorks(QString::fromUtf8(explanation), head), 0, Qt::AlignLeft);
    layout->addWidget(head);

    hostError_ = accessLabel(QString::fromUtf8(hostErrorText), TextStyle::caption, Tint::orange, true, content_);
    hostError_->hide();
    layout->addWidget(hostError_);

    // Holds what makes sense only with access on, so that one setVisible() hides or shows it all.
    devicePart_ = new QWidget(content_);
    auto* part = column(devicePart_, 12);
    part->addWidget(horizontalDivider(devicePart_));
    // The pairing block, the rows and the warning each get a layout of their own, so they can be
    // replaced later without losing their place in the column.
    pairingBox_ = new QVBoxLayout;
    part->addLayout(pairingBox_);
    part->addWidget(horizontalDivider(devicePart_));
    part->addWidget(accessLabel(QStringLiteral("Связанные устройства"), TextStyle::headline, Tint::primary, false, devicePart_));
    rowsBox_ = new QVBoxLayout;
    rowsBox_->setSpacing(12);
    part->addLayout(rowsBox_);
    watchdog_ = accessLabel({}, TextStyle::caption, Tint::secondary, true, devicePart_);
    auto* watchdogRow = new QWidget(devicePart_);
    auto* watchdogLayout = new QHBoxLayout(watchdogRow);
    watchdogLayout->setContentsMargins(0, 0, 0, 0);
    watchdogLayout->addWidget(AccessSymbols::symbolView("dot.radiowaves.left.and.right", Tint::secondary, 14, watchdogRow),
                              0, Qt::AlignTop);
    // The text moves into the same widget as the symbol; showWatchdog() reaches that widget
    // through parentWidget() and hides both together.
    watchdog_->setParent(watchdogRow);
    watchdogLayout->addWidget(watchdog_, 1);
    part->addWidget(watchdogRow);
    warningBox_ = new QVBoxLayout;
    part->addLayout(warningBox_);
    layout->addWidget(devicePart_);

    layout->addSpacing(4);
    layout->addWidget(horizontalDivider(content_));
    layout->addSpacing(4);
    if (options_.connector) layout->addWidget(options_.connector(content_));
    layout->addSpacing(8);
    layout->addWidget(accessLabel(QStringLiteral("Mac: ") + QString::fromStdString(RemoteIdentity::deviceName()),
                                  TextStyle::caption2, Tint::secondary, false, content_));
    layout->addStretch(1);
    setWidget(content_);

    // Devices and watchers are read before the first drawing, since showDevices() uses both, the
    // watchers by way of showWatchdog().
    devices_ = RemoteIdentity::devices();
    if (options_.watchers) watchers_ = options_.watchers();
    devicePart_->setVisible(switch_->isChecked());
    showPairing();
    showDevices();

    tick_.setInterval(options_.tick);
    connect(&tick_, &QTimer::timeout, this, [this] { refresh(); });
    tick_.start();
}

std::vector<DeviceRow*> RemoteAccessView::rows() const {
    std::vector<DeviceRow*> found;
    // The cast passes over the "Пока нет" label, which sits in the same layout when there are no
    // devices.
    for (int i = 0; i < rowsBox_->count(); ++i)
        if (auto* row = dynamic_cast<DeviceRow*>(rowsBox_->itemAt(i)->widget())) found.push_back(row);
    return found;
}

void RemoteAccessView::switchTo(bool on) {
    RemoteIdentity::setEnabled(on);
    // What the folder holds now, whatever the write did.
    const bool enabled = RemoteIdentity::isEnabled();
    switch_->setChecked(enabled);
    if (on) {
        startHost();
    } else {
        hostError_->hide();
        // Switching access off also drops a code that is still on show, so turning it on again
        // starts with the button.
        cancelPairing();
    }
    devicePart_->setVisible(enabled);
    showPairing();
    // The warning depends on isEnabled() as well as on the devices, so it has to be checked again
    // here.
    showWarning();
}

// Waits for the host on a thread of its own: a host that starts takes up to its time-out.
void RemoteAccessView::startHost() {
    // Without a tool there is nothing to start, so the error appears at once.
    if (!options_.tool) {
        hostError_->show();
        return;
    }
    // One start at a time: on, off and on again within the time-out launches a single wait. The
    // flag is cleared when the answer arrives on the GUI thread.
    if (starting_) return;
    starting_ = true;
    // The view passes itself as the context, so the answer is dropped if the view has been
    // deleted.
    HostStart::onWorker({*options_.tool, options_.socket, options_.startTimeout}, this, [this](bool running) {
        starting_ = false;
        hostError_->setVisible(!running);
    });
}

void RemoteAccessView::startPairing() {
    try {
        // If this throws, neither pairing_ nor expires_ has been changed, and showPairing() goes
        // on from the earlier state.
        pairing_ = RemoteIdentity::newPairing();
        expires_ = now() + std::chrono::seconds(RemoteIdentity::pairingSeconds);
    } catch (const RemoteIdentity::Error& error) {
        QApplication::beep();
        std::cerr << "tavrin-kelvane: no pairing: " << error.what() << '\n';
    }
    showPairing();
}

// Forgets the code in both places: the view's copy, which decides what is drawn, and the one
// RemoteIdentity keeps.
void RemoteAccessView::cancelPairing() {
    pairing_.reset();
    RemoteIdentity::clearPairing();
    showPairing();
}

void RemoteAccessView::showPairing() {
    // A code that has run out counts as none, even while pairing_ still holds it; the refresh
    // after expiry therefore brings the button back.
    const bool shown = pairing_ && expires_ > now();
    // Leaves the block alone while its state is the same, so a tick does not disturb a button
    // being pressed or a code being selected. The second half lets the very first call through,
    // when neither button exists yet.
    if (shown == pairingShown_ && (cancel_ || pairButton_)) return;
    pairingShown_ = shown;
    removeRowsLater(*pairingBox_);
    // These pointers lead to the widgets just removed and are cleared before either branch sets
    // its own; the early return above also relies on them.
    cancel_ = copy_ = pairButton_ = nullptr;
    qr_ = nullptr;
    if (!shown) {
        pairButton_ = new QPushButton(QStringLiteral("Связать новое устройство…"), devicePart_);
        connect(pairButton_, &QPushButton::clicked, this, [this] { startPairing(); });
        pairingBox_->addWidget(pairButton_, 0, Qt::AlignLeft);
        return;
    }
    const QString link = QString::fromStdString(pairing_->link());
    auto* block = new QWidget(devicePart_);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    qr_ = new QLabel(block);
    const QImage code = PairingQR::image(pairing_->link());
    // If the text does not fit a code, a white square of the same size stands in, and the link and
    // the typed code remain usable.
    QPixmap picture(PairingQR::shownSide, PairingQR::shownSide);
    picture.fill(Qt::white);
    if (!code.isNull())
        picture = QPixmap::fromImage(code.scaled(PairingQR::shownSide, PairingQR::shownSide, Qt::IgnoreAspectRatio,
                                                 Qt::FastTransformation));
    qr_->setPixmap(picture);
    qr_->setFixedSize(PairingQR::shownSide, PairingQR::shownSide);
    row->addWidget(qr_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(accessLabel(QStringLiteral("Наведите камеру iPhone в приложении Tavrin Kelvane"), TextStyle::callout,
                                 Tint::primary, true, block));
    copy_ = new QPushButton(QStringLiteral("Скопировать ссылку для другого Mac"), block);
    copy_->setToolTip(QStringLiteral("Вставьте её на другом Mac: Tavrin Kelvane → Мои Mac → «Добавить Mac…»"));
    // The link is captured by value, so the button does not read pairing_, which may be reset
    // while the block is still there.
    connect(copy_, &QPushButton::clicked, this, [link] {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(link);
    });
    texts->addWidget(copy_, 0, Qt::AlignLeft);
    QLabel* codeLine = accessLabel(QStringLiteral("Код: ") + QString::fromStdString(pairing_->code), TextStyle::title3,
                                   Tint::primary, false, block);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font comes with its own size; this keeps the one the title style gave.
    mono.setPointSizeF(codeLine->font().pointSizeF());
    codeLine->setFont(mono);
    codeLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(codeLine);
    // expires_ is turned into local time here, the time the user's clock shows.
    const QDateTime until = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(expires_.time_since_epoch()).count());
    texts->addWidget(accessLabel(QStringLiteral("Действует до ") + TavrinDesign::shortTimeText(until.time()) +
                                     QStringLiteral(", один раз."),
                                 TextStyle::caption, Tint::secondary, true, block));
    cancel_ = new QPushButton(QStringLiteral("Отмена"), block);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelPairing(); });
    texts->addWidget(cancel_, 0, Qt::AlignLeft);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    pairingBox_->addWidget(block);
}

void RemoteAccessView::showDevices() {
    removeRowsLater(*rowsBox_);
    if (devices_.empty()) {
        rowsBox_->addWidget(accessLabel(QStringLiteral("Пока нет"), TextStyle::callout, Tint::secondary, false, devicePart_));
    } else {
        // Read once for the whole list, so all rows are built from the same set.
        const std::set<std::string> notified = options_.notified();
        for (const RemoteIdentity::Device& device : devices_)
            rowsBox_->addWidget(new DeviceRow(device, notified.count(device.id()) > 0, now(), [this] { reloadDevices(); },
                                              devicePart_));
    }
    // Both follow a new device list: the warning goes by devices_, and the watchdog's line is
    // brought up to date with it.
    showWatchdog();
    showWarning();
}

void RemoteAccessView::showWatchdog() {
    // Hides the symbol along with the text. watchers_ holds the names first and the last check-in
    // second.
    watchdog_->parentWidget()->setVisible(watchers_.has_value());
    if (watchers_)
        watchdog_->setText(AccessTexts::watchdogSummary(watchers_->first, watchers_->second, options_.relayHost, now()));
}

// The warning lives while a device may see the screen: the first such device in the list
// decides, and its probes go on across redraws.
void RemoteAccessView::showWarning() {
    bool eligible = false;
    if (RemoteIdentity::isEnabled())
        for (const RemoteIdentity::Device& device : devices_)
            if ((eligible = RemoteIdentity::screenAllowed(device.id()))) break;
    // Acts only when the answer changes. If one of two allowed devices loses its permission, the
    // other keeps eligible true and the same warning widget stays.
    if (eligible && !warning_) {
        warning_ = new ScreenSharingWarning(options_.screen, devicePart_);
        warningBox_->addWidget(warning_);
    } else if (!eligible && warning_) {
        warningBox_->removeWidget(warning_);
        // deleteLater() waits for the event loop, so the widget is hidden now. The null pointer
        // lets a later call create a new one.
        warning_->hide();
        warning_->deleteLater();
        warning_ = nullptr;
    }
}

// After a row's change: the rows show the lists as they are now.
void RemoteAccessView::reloadDevices() {
    // Copied at once although the rows follow later, so that refresh() compares with the list
    // after this change. With two devices and one revoked, the next to pair makes 2 against 1 and
    // is seen as an addition.
    devices_ = RemoteIdentity::devices();
    // The row that asked is deleted after its click is over.
    QTimer::singleShot(0, this, [this] { showDevices(); });
}

// The column's width: its own, or what its widest line needs.
bool RemoteAccessView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        // A line wider than contentWidth widens the column, and it shrinks back to contentWidth
        // when that line goes.
        const int needed = std::max(contentWidth, content_->layout()->minimumSize().width());
        // Setting a width can itself ask for a new layout; doing it only when the value differs
        // keeps that from going round in a loop.
        if (content_->minimumWidth() != needed || content_->maximumWidth() != needed) content_->setFixedWidth(needed);
    }
    // The event is passed on, so the scroll area still does its own work with it.
    return QScrollArea::eventFilter(watched, event);
}

void RemoteAccessView::refresh() {
    if (options_.watchers) {
        watchers_ = options_.watchers();
        showWatchdog();
    }
    std::vector<RemoteIdentity::Device> fresh = RemoteIdentity::devices();
    if (fresh != devices_) {
        // A device more: it has just used the shown code.
        if (fresh.size() > devices_.size()) pairing_.reset();
        devices_ = std::move(fresh);
        showDevices();
    } else {
        // With the same list the rows stay and only their contact lines age, which keeps clicks
        // and tooltips undisturbed.
        for (DeviceRow* row : rows()) row->setNow(now());
    }
    // Comes last, after a possible reset above, so that a used code and one that has run out are
    // both replaced by the button in this same tick.
    showPairing();
}
