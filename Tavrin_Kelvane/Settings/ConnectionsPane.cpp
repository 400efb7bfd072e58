/*
 * Shows whether Claude Code is linked with this app, with a button to change that and another that
 * opens the access section. The pane keeps no status of its own: redraw reads it from the monitor,
 * once at construction and again when the monitor reports a change of integration or connecting.
 * Showing the pane or pressing the link button only sends the monitor a request; the labels follow
 * when its signal arrives.
 */
#include "Tavrin_Kelvane/Settings/ConnectionsPane.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The monitor is held by reference and has to outlive the pane.
ConnectionsPane::ConnectionsPane(Monitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* here = new SettingsGroup(QStringLiteral("Claude на этом Mac"), this);
    waiting_ = new QProgressBar(here);
    // An empty range makes Qt draw a busy bar without a percentage, fitting a wait of unknown
    // length.
    waiting_->setRange(0, 0);
    waiting_->setFixedSize(60, 6);
    waiting_->setTextVisible(false);
    here->add(waiting_);
    state_ = new QWidget(here);
    auto* stateRows = new QVBoxLayout(state_);
    stateRows->setContentsMargins(0, 0, 0, 0);
    stateRows->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    symbol_ = new SettingsSymbols::SymbolView("circle.dashed", Tint::secondary, 22, state_);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new QLabel(state_);
    title_->setTextFormat(Qt::PlainText);
    texts->addWidget(title_);
    texts->addWidget(settingsNote(QStringLiteral("Kelvane подсказывает Claude Code, когда Mac занят, и ставит его "
                                                 "тяжёлые задачи в очередь (MCP и хуки)."),
                                  state_));
    row->addLayout(texts, 1);
    link_ = new QPushButton(state_);
    // One action serves both directions: the monitor decides whether to connect or disconnect, and
    // the button's text only mirrors the status last read.
    connect(link_, &QPushButton::clicked, this, [this] { monitor_.toggleIntegration(); });
    row->addWidget(link_, 0, Qt::AlignVCenter);
    stateRows->addLayout(row);
    // Starts empty; redraw gives it its text and decides whether it shows.
    desktop_ = paneNote({}, state_);
    desktop_->setFont(font());
    stateRows->addWidget(desktop_);
    here->add(state_);
    here->add(settingsNote(QStringLiteral("Другие ИИ: команда `tavvan mcp` в их настройках MCP."), here));
    layout->addWidget(here);

    auto* elsewhere = new SettingsGroup(QStringLiteral("С других устройств"), this);
    auto* access = new QHBoxLayout;
    QLabel* note = paneNote(QStringLiteral("iPhone, другие Mac и Claude из облака: связать, что разрешено, отозвать."),
                            elsewhere);
    note->setFont(font());
    access->addWidget(note, 1, Qt::AlignTop);
    devices_ = new QPushButton(QStringLiteral("Устройства и доступ…"), elsewhere);
    connect(devices_, &QPushButton::clicked, this, [this] { monitor_.showMainWindow(MainSection::access); });
    access->addWidget(devices_, 0, Qt::AlignTop);
    elsewhere->add(access);
    layout->addWidget(elsewhere);

    // The monitor signals other changes too; only these two affect what the pane draws. With
    // `this` as context, the connection ends when the pane is destroyed.
    connect(&monitor, &Monitor::changed, this, [this](Monitor::Published which) {
        if (which == Monitor::Published::integration || which == Monitor::Published::connecting) redraw();
    });
    // Comes last because redraw touches widgets built throughout the constructor. If the monitor
    // already has a status, the pane starts with it and skips the waiting bar.
    redraw();
}

// Runs on each showing, not just the first, so a status read earlier is asked for again when the
// user comes back to the pane.
void ConnectionsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Nothing else may have asked yet (the popover asks as it opens): without this the pane
    // would show only its waiting bar until something did.
    monitor_.refreshIntegration();
}

void ConnectionsPane::redraw() {
    // An absent status means "not known yet", which differs from "not connected": the first shows
    // the waiting bar, the second the full row with its button.
    const std::optional<Integration::Status>& status = monitor_.integration();
    waiting_->setVisible(!status);
    state_->setVisible(status.has_value());
    // Everything below reads through the optional, so it must hold a value from here on. The
    // labels may keep older texts, but their container is hidden.
    if (!status) return;
    const bool connected = status->connected();
    symbol_->setSymbol(connected ? "checkmark.circle.fill" : "circle.dashed", connected ? Tint::green : Tint::secondary);
    // The order decides the title. A connected status wins outright; "не найден" needs both the
    // command-line tool and the desktop app to be absent; with only the desktop app installed the
    // title is "не подключён".
    if (connected) title_->setText(QStringLiteral("Claude Code подключён"));
    else if (!status->claudeCLI && !status->claudeDesktopInstalled) title_->setText(QStringLiteral("Claude не найден"));
    else title_->setText(QStringLiteral("Claude Code не подключён"));
    // Without an embedded command-line tool the button is hidden, while the status beside it still
    // shows.
    link_->setVisible(monitor_.embeddedCLI().has_value());
    link_->setText(connected ? QStringLiteral("Отключить") : QStringLiteral("Подключить"));
    // Disabled while a change is under way, so a second press cannot ask for the opposite one; the
    // connecting signal brings redraw back to enable it.
    link_->setEnabled(!monitor_.connecting());
    // This line appears only where Claude Desktop is installed, and it tells that app's state
    // apart from the title, which speaks for Claude Code.
    desktop_->setVisible(status->claudeDesktopInstalled);
    desktop_->setText(status->claudeDesktopMCP ? QStringLiteral("Claude Desktop: подключён")
                                               : QStringLiteral("Claude Desktop: не подключён"));
}
