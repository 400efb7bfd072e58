/*
 * Keeps the section's copy of the connector's state and carries out the owner's actions on it. The
 * constructor reads the files once, showEvent starts a timer whose ticks call refresh(), and
 * hideEvent stops it. Actions write to the connector's files, take the result into the members
 * and, where the layout may change, call display(). That method turns the members into one text
 * key per part and rebuilds the parts whose key differs from the last one. Widgets and members are
 * touched on the GUI thread only; revoke() sends its slow call to a worker and queues the result
 * back.
 */
#include "Tavrin_Kelvane/Connector/ClaudeRemoteSection.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/AccessTexts.hpp"
#include "Tavrin_Kelvane/Access/HostStart.hpp"
#include "Tavrin_Kelvane/Connector/ConnectorTexts.hpp"
#include "Tavrin_Kelvane/Connector/ConnectorWidgets.hpp"
#include "Tavrin_Kelvane/Runners/RunnersSettingsView.hpp"
#include "Tavrin_Kelvane/Windows/FolderDialog.hpp"
#include "Tavrin_Kelvane/Windows/HowItWorks.hpp"
#include "TermCore/Connector/ConnectorName.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

using TavrinDesign::TextStyle;

namespace {

// The line breaks keep neighbouring fields apart: id "1" with name "2a" gives a different key from
// id "12" with name "a". Order counts too, so a new call at the front changes the key.
std::string callsKey(const std::vector<VantorStore::Action>& calls) {
    std::string key;
    for (const VantorStore::Action& call : calls) key += call.id() + '\n' + call.name + '\n';
    return key;
}

}  // namespace

ClaudeRemoteSection::ClaudeRemoteSection(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    // Missing functions get their defaults here, so the rest of the class can call them without a
    // test.
    if (!options_.now) options_.now = [] { return RemoteIdentity::now(); };
    if (!options_.peers) options_.peers = [] { return RunnersSettingsView::loadPaired(); };
    if (!options_.actions) options_.actions = [](int count) { return VantorStore::newestActions(count); };
    if (!options_.chooseFolder) {
        options_.chooseFolder = [this] { return FolderDialog::choose(this, QStringLiteral("Добавить папку"), QDir::homePath()); };
    }
    settings_ = ClaudeRemote::loadSettings();
    // When the grants cannot be read the list starts empty, and a later refresh() fills it.
    try {
        grants_ = ClaudeRemote::loadGrants();
    } catch (const ClaudeRemote::ConnectorError&) {
    }
    pending_ = options_.pending ? options_.pending : ClaudeRemote::pendingApproval();
    outcome_ = ClaudeRemote::readOutcome();
    until_ = options_.until ? options_.until : ClaudeRemote::connectWindowEnd();
    name_ = ConnectorWidgets::text(ClaudeRemote::connectorName());
    peers_ = options_.peers();

    auto* layout = ConnectorWidgets::column(this, 10);
    auto* head = new QWidget(this);
    auto* headColumn = ConnectorWidgets::column(head, 2);
    switch_ = new QCheckBox(QStringLiteral("Claude из облака"), head);
    QFont headline = TavrinDesign::fontOfStyle(switch_->font(), TextStyle::headline);
    headline.setWeight(QFont::DemiBold);
    switch_->setFont(headline);
    // clicked and not toggled: display() calls setChecked on this switch, which must not lead back
    // into switchTo.
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) { switchTo(on); });
    headColumn->addWidget(switch_);
    headColumn->addWidget(accessLabel(
        QStringLiteral("Claude с других устройств работает с этим Mac. Каждый вызов записывается."), TextStyle::caption,
        Tint::secondary, true, head));
    headColumn->addWidget(
        new HowItWorks(QStringLiteral("Claude в ") + ConnectorWidgets::domain() +
                           QStringLiteral(", на iPhone или в Claude Code на другом Mac работает с этим Mac через "
                                          "ретранслятор ") +
                           ConnectorWidgets::text(Remote::VantorRelayURL::builtHost()) +
                           QStringLiteral(": файлы, команды, терминал. Каждый вызов попадает в «События»."),
                       head),
        0, Qt::AlignLeft);
    layout->addWidget(head);

    body_ = new QWidget(this);
    auto* parts = ConnectorWidgets::column(body_, 10);
    // The order of this list is the order of the parts on screen. Each member is set through its
    // address, and the grants get the wider spacing of 6.
    for (QVBoxLayout** box : {&stateBox_, &grantsBox_, &allowedBox_, &callsBox_}) {
        *box = new QVBoxLayout;
        (*box)->setSpacing(box == &grantsBox_ ? 6 : 4);
        parts->addLayout(*box);
    }
    layout->addWidget(body_);
    // Needs switch_, body_ and the four boxes, which display() uses without null tests. shownKeys_
    // starts with "none yet" four times, so all parts are built. calls_ is still empty and is
    // filled by the first refresh().
    display();

    tick_.setInterval(options_.tick);
    connect(&tick_, &QTimer::timeout, this, [this] { refresh(); });
}

void ClaudeRemoteSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A further show event while the timer runs changes nothing. Otherwise the files are read at
    // once, so old rows do not stay until the first tick.
    if (tick_.isActive()) return;
    refresh();
    tick_.start();
}

void ClaudeRemoteSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tick_.stop();
    // A name still being typed is stored when the section goes out of sight.
    applyName();
}

void ClaudeRemoteSection::refresh() {
    try {
        std::vector<ClaudeRemote::Grant> grants = ClaudeRemote::loadGrants();
        if (grants != grants_) grants_ = std::move(grants);
    } catch (const ClaudeRemote::ConnectorError&) {
        // A grants file set aside: the rows stay until a readable one comes.
    }
    const std::optional<ClaudeRemote::Approval> pending = ClaudeRemote::pendingApproval();
    if (pending != pending_) pending_ = pending;
    const std::optional<ClaudeRemote::Outcome> outcome = ClaudeRemote::readOutcome();
    // A changed outcome ends the check that submitCode began. So does a sign-in that is gone,
    // below, or the spinner would have nothing left to wait for.
    if (outcome != outcome_) {
        outcome_ = outcome;
        checking_ = false;
    }
    if (!pending) checking_ = false;
    until_ = ClaudeRemote::connectWindowEnd();
    std::vector<VantorStore::Action> calls;
    // Looks at the newest 200 actions and stops at the 20th by "claude". If only 3 of the 200 are
    // its own, 3 are shown, even when older ones exist further back.
    for (VantorStore::Action& action : options_.actions(callsRead)) {
        if (action.actor != "claude") continue;
        calls.push_back(std::move(action));
        if (calls.size() == static_cast<std::size_t>(callsShown)) break;
    }
    calls_ = std::move(calls);
    peers_ = options_.peers();
    display();
}

// The settings as the file holds them after the write: a write that failed shows nothing
// of the wish.
void ClaudeRemoteSection::save(const ClaudeRemote::Settings& wanted) {
    ClaudeRemote::saveSettings(wanted);
    settings_ = ClaudeRemote::loadSettings();
}

void ClaudeRemoteSection::switchTo(bool on) {
    ClaudeRemote::Settings wanted = settings_;
    wanted.enabled = on;
    save(wanted);
    // Tests settings_.enabled after the save, so a switch that did not reach the file starts no
    // host. starting_ allows one start at a time, and the callback clears it whatever the result.
    if (on && settings_.enabled && options_.tool && !starting_) {
        starting_ = true;
        HostStart::onWorker({*options_.tool, options_.socket, options_.startTimeout}, this,
                            [this](bool) { starting_ = false; });
    }
    // Switching off also ends the connect window and clears the waiting sign-in and the last
    // outcome from the files.
    if (!on) {
        ClaudeRemote::setConnectWindowEnd(std::nullopt);
        until_.reset();
        ClaudeRemote::setPendingApproval(std::nullopt);
        ClaudeRemote::writeOutcome(std::nullopt);
    }
    display();
}

void ClaudeRemoteSection::openWindow() {
    // Stores the typed name first, so the name offered for pasting in the window is the one in
    // force.
    applyName();
    ClaudeRemote::setConnectWindowEnd(now() + std::chrono::seconds(ClaudeRemote::connectWindowSeconds));
    // Read back from the file, so the window shows only if its end was really stored.
    until_ = ClaudeRemote::connectWindowEnd();
    display();
}

void ClaudeRemoteSection::cancelWindow() {
    ClaudeRemote::setConnectWindowEnd(std::nullopt);
    until_.reset();
    display();
}

void ClaudeRemoteSection::submitCode() {
    // The Return key can call this with an incomplete code or after the sign-in has gone.
    if (!pending_ || !ConnectorTexts::codeComplete(code_)) return;
    // The digits as the relay takes them, whichever script they were typed in.
    std::string digits;
    // digitValue() gives 0 to 9 for a decimal digit of any script and -1 for other characters. An
    // Arabic-Indic three gives 3, and '0' + 3 is the plain character '3'.
    for (const QChar c : ConnectorTexts::codeDigits(code_))
        if (c.digitValue() >= 0) digits += static_cast<char>('0' + c.digitValue());
    ClaudeRemote::answerApproval(pending_->id, true, digits);
    code_.clear();
    // pending_ stays set, so the same block remains and shows the spinner until refresh() ends the
    // check.
    checking_ = true;
    display();
}

void ClaudeRemoteSection::deny() {
    if (!pending_) return;
    // The answer needs the id, so it is sent before pending_ is reset. Clearing both the file and
    // the member removes the block now and not at the next tick.
    ClaudeRemote::answerApproval(pending_->id, false, "");
    code_.clear();
    ClaudeRemote::setPendingApproval(std::nullopt);
    pending_.reset();
    display();
}

// The grants' lock may be held by the session host: the wait is a worker's.
void ClaudeRemoteSection::revoke(const std::string& id) {
    // A count and not a flag, because several revocations may run at the same time.
    ++revoking_;
    // The section may be destroyed while the worker waits. The pointer is only tested in the
    // queued call, which runs on the application object's thread, where the section also lives.
    QPointer<ClaudeRemoteSection> self(this);
    std::thread([self, id] {
        try {
            ClaudeRemote::revokeGrant(id);
        } catch (const ClaudeRemote::ConnectorError&) {
            // The next tick shows the grants as they are.
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (!self) return;
                --self->revoking_;
                self->refresh();
            },
            Qt::QueuedConnection);
    }).detach();
}

void ClaudeRemoteSection::applyName() {
    const std::optional<std::string> cleaned = ClaudeRemote::cleanName(name_.toStdString());
    const std::string standard = ClaudeRemote::tidyMacName(RemoteIdentity::deviceName());
    ClaudeRemote::Settings wanted = settings_;
    // No name is stored when the typed one is unusable or equals the default, so this Mac then
    // goes on following its device name. With the default "Studio", typing "Studio" stores nothing
    // and typing "Desk" stores "Desk".
    wanted.name = !cleaned || *cleaned == standard ? std::nullopt : cleaned;
    if (wanted != settings_) save(wanted);
    // The field goes back to the name in force, which also replaces rejected text. It is set only
    // when it differs, as setText would move the cursor.
    name_ = ConnectorWidgets::text(ClaudeRemote::connectorName());
    if (nameField_ && nameField_->text() != name_) nameField_->setText(name_);
    nameEdited();
}

void ClaudeRemoteSection::copy(const std::string& key, const std::string& value) {
    // The name is stored before it is copied, so the clipboard holds the name in force and not a
    // half-typed one.
    applyName();
    const std::string text = key == "name" ? "Kelvane " + ClaudeRemote::connectorName() : value;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(ConnectorWidgets::text(text));
    copied_ = key;
    // Only the button of the last copied key says "Скопировано"; the others go back to their usual
    // text.
    for (const auto& [buttonKey, button] : copyButtons_)
        if (button) button->setText(buttonKey == key ? QStringLiteral("Скопировано") : QStringLiteral("Скопировать"));
}

void ClaudeRemoteSection::addFolder() {
    const std::optional<std::string> folder = options_.chooseFolder();
    if (!folder) return;
    ClaudeRemote::Settings wanted = settings_;
    std::vector<std::string> folders = settings_.allowedFolders();
    // Paths are compared as exact text, and a folder already on the list causes no write.
    if (std::find(folders.begin(), folders.end(), *folder) != folders.end()) return;
    folders.push_back(*folder);
    wanted.folders = std::move(folders);
    save(wanted);
    display();
}

void ClaudeRemoteSection::removeFolder(const std::string& path) {
    ClaudeRemote::Settings wanted = settings_;
    std::vector<std::string> folders = settings_.allowedFolders();
    // Removes every entry equal to the path. The full remaining list is then stored, not just the
    // change.
    std::erase(folders, path);
    wanted.folders = std::move(folders);
    save(wanted);
    display();
}

std::optional<std::string> ClaudeRemoteSection::nameTwin() const {
    // Compares in lower case, so "studio" matches a paired Mac whose tidied name is "Studio". The
    // first match is returned under the peer's own name, untidied, for the warning.
    const QString mine = ConnectorWidgets::text(ClaudeRemote::cleanName(name_.toStdString()).value_or("")).toLower();
    for (const Remote::MacPeer::Paired& peer : peers_)
        if (ConnectorWidgets::text(ClaudeRemote::tidyMacName(peer.macName)).toLower() == mine) return peer.macName;
    return std::nullopt;
}

// Null when the shown block has no button for this key.
QPushButton* ClaudeRemoteSection::copyButton(const std::string& key) const {
    for (const auto& [buttonKey, button] : copyButtons_)
        if (buttonKey == key && button) return button;
    return nullptr;
}

std::vector<QPushButton*> ClaudeRemoteSection::revokeButtons() const {
    std::vector<QPushButton*> buttons;
    for (const QPointer<QPushButton>& button : revokeButtons_)
        if (button) buttons.push_back(button);
    return buttons;
}

std::vector<QPushButton*> ClaudeRemoteSection::removeFolderButtons() const {
    std::vector<QPushButton*> buttons;
    for (const QPointer<QPushButton>& button : removeFolders_)
        if (button) buttons.push_back(button);
    return buttons;
}

// Each part is built anew only when what it shows changed, so a field being typed in
// keeps its focus across ticks.
void ClaudeRemoteSection::display() {
    // Set from the stored settings on each pass, so a switch whose write failed goes back.
    switch_->setChecked(settings_.enabled);
    body_->setVisible(settings_.enabled);
    using ConnectorTexts::Block;
    const Block block = ConnectorTexts::block(settings_.enabled, pending_, until_);
    // Holds what buildState shows, except the typed code and name, which must not cause a rebuild.
    // Anything new shown in that box has to be added here, or it would stay out of date.
    std::string state = std::to_string(static_cast<int>(block)) + (grants_.empty() ? "e" : "g") + (checking_ ? "c" : "");
    if (pending_)
        state += pending_->id + '\n' + pending_->client + '\n' + pending_->redirect + '\n' +
                 std::to_string(ConnectorTexts::triesLeft(outcome_, *pending_).value_or(0));
    if (block == Block::window) state += ConnectorWidgets::timeText(*until_).toStdString() + (ConnectorTexts::refused(outcome_) ? "r" : "");
    std::string grants;
    for (const ClaudeRemote::Grant& grant : grants_)
        grants += grant.id + '\n' + grant.client + '\n' + grant.redirect + '\n' + grant.lastTool.value_or("") + '\n' +
                  (grant.lastCall ? AccessTexts::relativeText(*grant.lastCall, now()).toStdString() : "-") + '\n';
    // The same test as in buildAllowed. It puts "n" in the key when the name field belongs there,
    // so opening a connect window takes the field out of the permissions.
    const bool namePart = !grants_.empty() && !until_;
    std::string allowed = std::string(namePart ? "n" : "") + (settings_.writeFiles ? "w" : "") +
                          (settings_.commands ? "c" : "") + (settings_.ownerSessions ? "o" : "") +
                          (showAllowed_ ? "x" : "");
    for (const std::string& folder : settings_.allowedFolders()) allowed += '\n' + folder;
    const std::string calls = callsKey(calls_) + (showCalls_ ? "x" : "");

    const std::vector<std::string> keys{state, grants, allowed, calls};
    // The positions match shownKeys_: state, grants, permissions, calls. When the name moves,
    // either order works, because each builder forgets only a name field inside its own box.
    if (keys[0] != shownKeys_[0]) buildState();
    if (keys[1] != shownKeys_[1]) buildGrants();
    if (keys[2] != shownKeys_[2]) buildAllowed();
    if (keys[3] != shownKeys_[3]) buildCalls();
    shownKeys_ = keys;
}

