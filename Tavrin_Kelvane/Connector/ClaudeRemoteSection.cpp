#include "Tavrin_Kelvane/Connector/ClaudeRemoteSection.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/ShortTime.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"
#include "Tavrin_Kelvane/Access/AccessTexts.hpp"
#include "Tavrin_Kelvane/Access/HostStart.hpp"
#include "Tavrin_Kelvane/Connector/ConnectorTexts.hpp"
#include "Tavrin_Kelvane/Runners/RunnersSettingsView.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Windows/HowItWorks.hpp"
#include "Tavrin_Kelvane/Windows/LayoutRows.hpp"
#include "TermCore/Connector/ConnectorName.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace {

using TavrinDesign::TextStyle;

QVBoxLayout* sectionColumn(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* sectionRow(int spacing = 6) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QString connectorText(const std::string& text) { return QString::fromStdString(text); }
const QString connectorDomain = QString::fromUtf8(ClaudeRemote::serviceDomain);

// A label in the caption-size monospaced font, selectable, cut in the middle to `width`.
QLabel* addressLabel(const QString& text, int width, QWidget* parent) {
    QLabel* label = accessLabel({}, TextStyle::caption, Tint::primary, false, parent);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(label->font().pointSizeF());
    label->setFont(mono);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    label->setToolTip(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* elidedLabel(const QString& text, TextStyle style, Tint tint, int width, QWidget* parent) {
    QLabel* label = accessLabel({}, style, tint, false, parent);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    return label;
}

QString connectorTime(Date date) {
    return TavrinDesign::shortTimeText(
        QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count())
            .time());
}

// The path with the home folder as "~".
QString homeAbbreviated(const std::string& path) {
    const QString home = QDir::homePath(), text = connectorText(path);
    if (text == home) return QStringLiteral("~");
    if (text.startsWith(home + '/')) return QStringLiteral("~") + text.mid(home.size());
    return text;
}

// A disclosure header: its chevron points along the line (to the left in a right-to-left
// layout) and turns down while the content below it is shown.
QToolButton* disclosureHeader(const QString& title, bool expanded, QWidget* parent) {
    auto* header = new QToolButton(parent);
    header->setText(title);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setCheckable(true);
    header->setChecked(expanded);
    header->setFont(TavrinDesign::fontOfStyle(header->font(), TextStyle::callout));
    constexpr int side = 10;
    QTransform turn;
    if (expanded) turn.rotate(90);
    else if (parent->layoutDirection() == Qt::RightToLeft) turn.scale(-1, 1);
    const QPixmap chevron = AccessSymbols::picture("chevron.forward", TavrinDesign::secondaryForeground(header->palette()),
                                                   side, header->devicePixelRatioF(), turn);
    header->setIcon(QIcon(chevron));
    header->setIconSize(QSize(side, side));
    return header;
}

// A two-line toggle label: the title and, smaller and secondary, what it means.
QCheckBox* noteToggle(const QString& title, const QString& note, QVBoxLayout& into, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    into.addWidget(box);
    QLabel* line = accessLabel(note, TextStyle::caption, Tint::secondary, true, parent);
    line->setContentsMargins(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6, 0, 0, 0);
    into.addWidget(line);
    into.addSpacing(1);
    return box;
}

// A part added to a section on screen shows at once, not after the next turn of the loop.
void addShown(QVBoxLayout& box, QWidget* part, Qt::Alignment alignment = {}) {
    box.addWidget(part, 0, alignment);
    part->show();
}

std::string callsKey(const std::vector<VantorStore::Action>& calls) {
    std::string key;
    for (const VantorStore::Action& call : calls) key += call.id() + '\n' + call.name + '\n';
    return key;
}

}  // namespace

ClaudeRemoteSection::ClaudeRemoteSection(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return RemoteIdentity::now(); };
    if (!options_.peers) options_.peers = [] { return RunnersSettingsView::loadPaired(); };
    if (!options_.actions) options_.actions = [](int count) { return VantorStore::newestActions(count); };
    if (!options_.chooseFolder) {
        options_.chooseFolder = [this]() -> std::optional<std::string> {
            const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Добавить папку"), QDir::homePath(),
                                                                     QFileDialog::ShowDirsOnly);
            if (folder.isEmpty()) return std::nullopt;
            return folder.toStdString();
        };
    }
    settings_ = ClaudeRemote::loadSettings();
    try {
        grants_ = ClaudeRemote::loadGrants();
    } catch (const ClaudeRemote::ConnectorError&) {
    }
    pending_ = options_.pending ? options_.pending : ClaudeRemote::pendingApproval();
    outcome_ = ClaudeRemote::readOutcome();
    until_ = options_.until ? options_.until : ClaudeRemote::connectWindowEnd();
    name_ = connectorText(ClaudeRemote::connectorName());
    peers_ = options_.peers();

    auto* layout = sectionColumn(this, 10);
    auto* head = new QWidget(this);
    auto* headColumn = sectionColumn(head, 2);
    switch_ = new QCheckBox(QStringLiteral("Claude из облака"), head);
    QFont headline = TavrinDesign::fontOfStyle(switch_->font(), TextStyle::headline);
    headline.setWeight(QFont::DemiBold);
    switch_->setFont(headline);
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) { switchTo(on); });
    headColumn->addWidget(switch_);
    headColumn->addWidget(accessLabel(
        QStringLiteral("Claude с других устройств работает с этим Mac. Каждый вызов записывается."), TextStyle::caption,
        Tint::secondary, true, head));
    headColumn->addWidget(
        new HowItWorks(QStringLiteral("Claude в ") + connectorDomain +
                           QStringLiteral(", на iPhone или в Claude Code на другом Mac работает с этим Mac через "
                                          "ретранслятор ") +
                           connectorText(Remote::VantorRelayURL::builtHost()) +
                           QStringLiteral(": файлы, команды, терминал. Каждый вызов попадает в «События»."),
                       head),
        0, Qt::AlignLeft);
    layout->addWidget(head);

    body_ = new QWidget(this);
    auto* parts = sectionColumn(body_, 10);
    for (QVBoxLayout** box : {&stateBox_, &grantsBox_, &allowedBox_, &callsBox_}) {
        *box = new QVBoxLayout;
        (*box)->setSpacing(box == &grantsBox_ ? 6 : 4);
        parts->addLayout(*box);
    }
    layout->addWidget(body_);
    display();

    tick_.setInterval(options_.tick);
    connect(&tick_, &QTimer::timeout, this, [this] { refresh(); });
}

void ClaudeRemoteSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (tick_.isActive()) return;
    refresh();
    tick_.start();
}

void ClaudeRemoteSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tick_.stop();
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
    if (outcome != outcome_) {
        outcome_ = outcome;
        checking_ = false;
    }
    if (!pending) checking_ = false;
    until_ = ClaudeRemote::connectWindowEnd();
    std::vector<VantorStore::Action> calls;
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
    if (on && settings_.enabled && options_.tool && !starting_) {
        starting_ = true;
        HostStart::onWorker({*options_.tool, options_.socket, options_.startTimeout}, this,
                            [this](bool) { starting_ = false; });
    }
    if (!on) {
        ClaudeRemote::setConnectWindowEnd(std::nullopt);
        until_.reset();
        ClaudeRemote::setPendingApproval(std::nullopt);
        ClaudeRemote::writeOutcome(std::nullopt);
    }
    display();
}

void ClaudeRemoteSection::openWindow() {
    applyName();
    ClaudeRemote::setConnectWindowEnd(now() + std::chrono::seconds(ClaudeRemote::connectWindowSeconds));
    until_ = ClaudeRemote::connectWindowEnd();
    display();
}

void ClaudeRemoteSection::cancelWindow() {
    ClaudeRemote::setConnectWindowEnd(std::nullopt);
    until_.reset();
    display();
}

void ClaudeRemoteSection::submitCode() {
    if (!pending_ || !ConnectorTexts::codeComplete(code_)) return;
    // The digits as the relay takes them, whichever script they were typed in.
    std::string digits;
    for (const QChar c : ConnectorTexts::codeDigits(code_))
        if (c.digitValue() >= 0) digits += static_cast<char>('0' + c.digitValue());
    ClaudeRemote::answerApproval(pending_->id, true, digits);
    code_.clear();
    checking_ = true;
    display();
}

void ClaudeRemoteSection::deny() {
    if (!pending_) return;
    ClaudeRemote::answerApproval(pending_->id, false, "");
    code_.clear();
    ClaudeRemote::setPendingApproval(std::nullopt);
    pending_.reset();
    display();
}

// The grants' lock may be held by the session host: the wait is a worker's.
void ClaudeRemoteSection::revoke(const std::string& id) {
    ++revoking_;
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
    wanted.name = !cleaned || *cleaned == standard ? std::nullopt : cleaned;
    if (wanted != settings_) save(wanted);
    name_ = connectorText(ClaudeRemote::connectorName());
    if (nameField_ && nameField_->text() != name_) nameField_->setText(name_);
    nameEdited();
}

void ClaudeRemoteSection::copy(const std::string& key, const std::string& value) {
    applyName();
    const std::string text = key == "name" ? "Kelvane " + ClaudeRemote::connectorName() : value;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(connectorText(text));
    copied_ = key;
    for (const auto& [buttonKey, button] : copyButtons_)
        if (button) button->setText(buttonKey == key ? QStringLiteral("Скопировано") : QStringLiteral("Скопировать"));
}

void ClaudeRemoteSection::addFolder() {
    const std::optional<std::string> folder = options_.chooseFolder();
    if (!folder) return;
    ClaudeRemote::Settings wanted = settings_;
    std::vector<std::string> folders = settings_.allowedFolders();
    if (std::find(folders.begin(), folders.end(), *folder) != folders.end()) return;
    folders.push_back(*folder);
    wanted.folders = std::move(folders);
    save(wanted);
    display();
}

void ClaudeRemoteSection::removeFolder(const std::string& path) {
    ClaudeRemote::Settings wanted = settings_;
    std::vector<std::string> folders = settings_.allowedFolders();
    std::erase(folders, path);
    wanted.folders = std::move(folders);
    save(wanted);
    display();
}

std::optional<std::string> ClaudeRemoteSection::nameTwin() const {
    const QString mine = connectorText(ClaudeRemote::cleanName(name_.toStdString()).value_or("")).toLower();
    for (const Remote::MacPeer::Paired& peer : peers_)
        if (connectorText(ClaudeRemote::tidyMacName(peer.macName)).toLower() == mine) return peer.macName;
    return std::nullopt;
}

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
    switch_->setChecked(settings_.enabled);
    body_->setVisible(settings_.enabled);
    using ConnectorTexts::Block;
    const Block block = ConnectorTexts::block(settings_.enabled, pending_, until_);
    std::string state = std::to_string(static_cast<int>(block)) + (grants_.empty() ? "e" : "g") + (checking_ ? "c" : "");
    if (pending_)
        state += pending_->id + '\n' + pending_->client + '\n' + pending_->redirect + '\n' +
                 std::to_string(ConnectorTexts::triesLeft(outcome_, *pending_).value_or(0));
    if (block == Block::window) state += connectorTime(*until_).toStdString() + (ConnectorTexts::refused(outcome_) ? "r" : "");
    std::string grants;
    for (const ClaudeRemote::Grant& grant : grants_)
        grants += grant.id + '\n' + grant.client + '\n' + grant.redirect + '\n' + grant.lastTool.value_or("") + '\n' +
                  (grant.lastCall ? AccessTexts::relativeText(*grant.lastCall, now()).toStdString() : "-") + '\n';
    const bool namePart = !grants_.empty() && !until_;
    std::string allowed = std::string(namePart ? "n" : "") + (settings_.writeFiles ? "w" : "") +
                          (settings_.commands ? "c" : "") + (settings_.ownerSessions ? "o" : "") +
                          (showAllowed_ ? "x" : "");
    for (const std::string& folder : settings_.allowedFolders()) allowed += '\n' + folder;
    const std::string calls = callsKey(calls_) + (showCalls_ ? "x" : "");

    const std::vector<std::string> keys{state, grants, allowed, calls};
    if (keys[0] != shownKeys_[0]) buildState();
    if (keys[1] != shownKeys_[1]) buildGrants();
    if (keys[2] != shownKeys_[2]) buildAllowed();
    if (keys[3] != shownKeys_[3]) buildCalls();
    shownKeys_ = keys;
}

// The name block stands in one place at a time, the state block or the permissions: the
// pointers go with the block that held them.
void ClaudeRemoteSection::forgetNameWithin(QLayout& box) {
    for (int i = 0; i < box.count(); ++i) {
        QWidget* part = box.itemAt(i)->widget();
        if (!part || !nameField_ || !part->isAncestorOf(nameField_)) continue;
        nameField_ = nullptr;
        twin_ = nullptr;
        connectorName_ = nullptr;
    }
}

void ClaudeRemoteSection::buildState() {
    forgetNameWithin(*stateBox_);
    removeRowsLater(*stateBox_);
    codeField_ = nullptr;
    connect_ = deny_ = open_ = cancel_ = nullptr;
    copyButtons_.clear();
    switch (ConnectorTexts::block(settings_.enabled, pending_, until_)) {
    case ConnectorTexts::Block::off: return;
    case ConnectorTexts::Block::pending: addShown(*stateBox_, pendingBlock(body_)); break;
    case ConnectorTexts::Block::window: addShown(*stateBox_, windowBlock(body_)); break;
    case ConnectorTexts::Block::idle: addShown(*stateBox_, idleBlock(body_)); break;
    }
}

QWidget* ClaudeRemoteSection::pendingBlock(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = sectionColumn(block, 6);
    layout->addWidget(accessLabel(QStringLiteral("Подключается «") + ConnectorTexts::plain(pending_->client) +
                                      QStringLiteral("» (код уйдёт на ") + ConnectorTexts::plain(pending_->redirect) +
                                      QStringLiteral(")"),
                                  TextStyle::callout, Tint::primary, true, block));
    if (!pending_->isKnownDestination()) {
        auto* warning = new QWidget(block);
        QHBoxLayout* line = sectionRow();
        warning->setLayout(line);
        line->addWidget(AccessSymbols::symbolView("exclamationmark.triangle", Tint::orange, 14, warning), 0, Qt::AlignTop);
        line->addWidget(accessLabel(QStringLiteral("Это не ") + connectorDomain +
                                        QStringLiteral(" и не этот компьютер. Подключайте, только если начали это вы."),
                                    TextStyle::caption, Tint::orange, true, warning),
                        1);
        layout->addWidget(warning);
    }
    if (checking_) {
        QHBoxLayout* line = sectionRow();
        auto* spinner = new QProgressBar(block);
        spinner->setRange(0, 0);
        spinner->setFixedSize(16, 16);
        spinner->setTextVisible(false);
        line->addWidget(spinner);
        line->addWidget(accessLabel(QStringLiteral("Проверяем код…"), TextStyle::callout, Tint::secondary, false, block));
        line->addStretch(1);
        layout->addLayout(line);
    } else {
        QHBoxLayout* line = sectionRow();
        codeField_ = new QLineEdit(code_, block);
        codeField_->setPlaceholderText(QStringLiteral("Код из браузера"));
        codeField_->setFixedWidth(200);
        line->addWidget(codeField_);
        connect_ = new QPushButton(QStringLiteral("Подключить"), block);
        connect_->setDefault(true);
        connect_->setEnabled(ConnectorTexts::codeComplete(code_));
        line->addWidget(connect_);
        deny_ = new QPushButton(QStringLiteral("Запретить"), block);
        deny_->setAutoDefault(false);
        line->addWidget(deny_);
        line->addStretch(1);
        layout->addLayout(line);
        connect(codeField_, &QLineEdit::textChanged, this, [this](const QString& text) {
            code_ = text;
            if (connect_) connect_->setEnabled(ConnectorTexts::codeComplete(code_));
        });
        connect(codeField_, &QLineEdit::returnPressed, this, [this] { submitCode(); });
        connect(connect_, &QPushButton::clicked, this, [this] { submitCode(); });
        connect(deny_, &QPushButton::clicked, this, [this] { deny(); });
    }
    if (const std::optional<std::int64_t> tries = ConnectorTexts::triesLeft(outcome_, *pending_))
        layout->addWidget(accessLabel(QStringLiteral("Код не тот. Осталось попыток: ") + QString::number(*tries),
                                      TextStyle::caption, Tint::orange, false, block));
    return block;
}

QWidget* ClaudeRemoteSection::windowBlock(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = sectionColumn(block, 6);
    if (ConnectorTexts::refused(outcome_))
        layout->addWidget(
            accessLabel(QStringLiteral("Подключение отклонено."), TextStyle::caption, Tint::orange, false, block));
    layout->addWidget(accessLabel(QStringLiteral("Ждём подключения до ") + connectorTime(*until_), TextStyle::callout,
                                  Tint::primary, false, block));
    layout->addWidget(accessLabel(QStringLiteral("В ") + connectorDomain +
                                      QStringLiteral(": Настройки → Коннекторы → Добавить свой коннектор, вставьте "
                                                     "название и адрес и войдите. Браузер покажет код — введите его "
                                                     "здесь."),
                                  TextStyle::caption, Tint::secondary, true, block));
    layout->addWidget(nameBlock(block, true));
    layout->addWidget(addressRow(block));
    cancel_ = new QPushButton(QStringLiteral("Отмена"), block);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelWindow(); });
    layout->addWidget(cancel_, 0, Qt::AlignLeft);
    return block;
}

QWidget* ClaudeRemoteSection::idleBlock(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = sectionColumn(block, 6);
    open_ = new QPushButton(grants_.empty() ? QStringLiteral("Подключить Claude…") : QStringLiteral("Подключить ещё…"), block);
    open_->setToolTip(QStringLiteral("Открывает подключение на 10 минут: только тогда этот Mac принимает новый вход."));
    open_->setAutoDefault(false);
    connect(open_, &QPushButton::clicked, this, [this] { openWindow(); });
    layout->addWidget(open_, 0, Qt::AlignLeft);
    if (grants_.empty()) {
        layout->addWidget(nameBlock(block, true));
        layout->addWidget(addressRow(block));
    }
    return block;
}

QWidget* ClaudeRemoteSection::nameBlock(QWidget* parent, bool withConnectorRow) {
    auto* block = new QWidget(parent);
    auto* layout = sectionColumn(block, 4);
    auto* naming = new QVBoxLayout;
    naming->setSpacing(2);
    QHBoxLayout* line = sectionRow();
    const QString title = QStringLiteral("Имя этого Mac для Claude");
    line->addWidget(accessLabel(title, TextStyle::callout, Tint::primary, false, block));
    nameField_ = new QLineEdit(name_, block);
    nameField_->setAccessibleName(title);
    nameField_->setMaximumWidth(180);
    connect(nameField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        name_ = text;
        nameEdited();
    });
    // Return and the field losing its focus.
    connect(nameField_, &QLineEdit::editingFinished, this, [this] { applyName(); });
    line->addWidget(nameField_);
    line->addStretch(1);
    naming->addLayout(line);
    twin_ = accessLabel({}, TextStyle::caption, Tint::orange, true, block);
    naming->addWidget(twin_);
    layout->addLayout(naming);
    if (withConnectorRow) {
        QHBoxLayout* names = sectionRow();
        names->addWidget(accessLabel(QStringLiteral("Название коннектора:"), TextStyle::caption, Tint::secondary, false, block));
        connectorName_ = accessLabel({}, TextStyle::caption, Tint::primary, false, block);
        connectorName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        names->addWidget(connectorName_);
        names->addWidget(copyButtonFor("name", {}, block));
        names->addStretch(1);
        layout->addLayout(names);
    }
    nameEdited();
    return block;
}

// The connector's name follows the typing; the twin warning too.
void ClaudeRemoteSection::nameEdited() {
    if (connectorName_) {
        const std::optional<std::string> cleaned = ClaudeRemote::cleanName(name_.toStdString());
        connectorName_->setText(QStringLiteral("Kelvane ") + connectorText(cleaned.value_or(ClaudeRemote::connectorName())));
    }
    if (twin_) {
        const std::optional<std::string> twin = nameTwin();
        twin_->setVisible(twin.has_value());
        if (twin)
            twin_->setText(QStringLiteral("Так же называется «") + connectorText(*twin) + QStringLiteral("»: Claude их не различит."));
    }
}

QWidget* ClaudeRemoteSection::addressRow(QWidget* parent) {
    auto* line = new QWidget(parent);
    QHBoxLayout* layout = sectionRow();
    line->setLayout(layout);
    const std::string address = ConnectorTexts::connectorAddress(RemoteIdentity::macID());
    layout->addWidget(addressLabel(connectorText(address), 330, line));
    layout->addWidget(copyButtonFor("address", address, line));
    layout->addStretch(1);
    return line;
}

QPushButton* ClaudeRemoteSection::copyButtonFor(const std::string& key, const std::string& value, QWidget* parent) {
    auto* button = new QPushButton(copied_ == key ? QStringLiteral("Скопировано") : QStringLiteral("Скопировать"), parent);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, key, value] { copy(key, value); });
    copyButtons_.emplace_back(key, button);
    return button;
}

void ClaudeRemoteSection::buildGrants() {
    removeRowsLater(*grantsBox_);
    revokeButtons_.clear();
    for (const ClaudeRemote::Grant& grant : grants_) {
        auto* line = new QWidget(body_);
        QHBoxLayout* layout = sectionRow(8);
        line->setLayout(layout);
        layout->addWidget(
            AccessSymbols::symbolView(grant.redirect == ClaudeRemote::serviceDomain ? "cloud" : "laptopcomputer",
                                      Tint::secondary, 18, line));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(accessLabel(ConnectorTexts::plain(grant.client), TextStyle::callout, Tint::primary, false, line));
        const QString last = grant.lastCall ? QStringLiteral("последний вызов: ") + connectorText(grant.lastTool.value_or("")) + ' ' +
                                                  AccessTexts::relativeText(*grant.lastCall, now())
                                            : QStringLiteral("подключён, вызовов ещё не было");
        texts->addWidget(accessLabel(last, TextStyle::caption, Tint::secondary, false, line));
        layout->addLayout(texts);
        layout->addStretch(1);
        auto* revokeButton = new QPushButton(QStringLiteral("Отозвать"), line);
        revokeButton->setAutoDefault(false);
        connect(revokeButton, &QPushButton::clicked, this, [this, id = grant.id] { revoke(id); });
        layout->addWidget(revokeButton);
        revokeButtons_.push_back(revokeButton);
        addShown(*grantsBox_, line);
    }
}

void ClaudeRemoteSection::buildAllowed() {
    forgetNameWithin(*allowedBox_);
    removeRowsLater(*allowedBox_);
    removeFolders_.clear();
    const std::vector<std::string> folders = settings_.allowedFolders();
    allowedHeader_ = disclosureHeader(ConnectorTexts::allowedTitle(folders.size(), settings_.commands), showAllowed_, body_);
    connect(allowedHeader_, &QToolButton::toggled, this, [this](bool on) {
        showAllowed_ = on;
        display();
    });
    addShown(*allowedBox_, allowedHeader_, Qt::AlignLeft);
    writeFiles_ = commands_ = ownerSessions_ = nullptr;
    addFolder_ = nullptr;
    if (!showAllowed_) return;

    auto* content = new QWidget(body_);
    auto* layout = sectionColumn(content, 8);
    layout->setContentsMargins(0, 4, 0, 0);
    if (!grants_.empty() && !until_) {
        layout->addWidget(nameBlock(content, false));
        layout->addWidget(accessLabel(QStringLiteral("Подключения продолжают работать. Название коннектора в ") + connectorDomain +
                                          QStringLiteral(" меняется, только если удалить его и добавить снова."),
                                      TextStyle::caption, Tint::secondary, true, content));
    }
    layout->addWidget(accessLabel(QStringLiteral("Файлы — только в этих папках; ключи, пароли и .env не читаются никогда."),
                                  TextStyle::caption, Tint::secondary, true, content));
    for (const std::string& folder : folders) {
        QHBoxLayout* line = sectionRow();
        line->addWidget(AccessSymbols::symbolView("folder", Tint::secondary, 14, content));
        line->addWidget(elidedLabel(homeAbbreviated(folder), TextStyle::callout, Tint::primary, 340, content));
        line->addStretch(1);
        auto* remove = new QPushButton(content);
        remove->setFlat(true);
        remove->setIcon(SettingsSymbols::icon("minus.circle", TavrinDesign::secondaryForeground(palette()), 14, *this));
        remove->setToolTip(QStringLiteral("Убрать папку"));
        remove->setAccessibleName(QStringLiteral("Убрать папку"));
        connect(remove, &QPushButton::clicked, this, [this, folder] { removeFolder(folder); });
        line->addWidget(remove);
        removeFolders_.push_back(remove);
        layout->addLayout(line);
    }
    addFolder_ = new QPushButton(QStringLiteral("Добавить папку…"), content);
    addFolder_->setAutoDefault(false);
    connect(addFolder_, &QPushButton::clicked, this, [this] { addFolder(); });
    layout->addWidget(addFolder_, 0, Qt::AlignLeft);

    // Each toggle writes its field at once.
    const auto bind = [this](QCheckBox* box, bool ClaudeRemote::Settings::*field) {
        box->setChecked(settings_.*field);
        connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
            ClaudeRemote::Settings wanted = settings_;
            wanted.*field = on;
            save(wanted);
            display();
        });
    };
    writeFiles_ = new QCheckBox(QStringLiteral("Изменять файлы"), content);
    layout->addWidget(writeFiles_);
    bind(writeFiles_, &ClaudeRemote::Settings::writeFiles);
    auto* toggles = new QVBoxLayout;
    toggles->setSpacing(1);
    commands_ = noteToggle(QStringLiteral("Команды, терминал и снимок экрана"),
                               QStringLiteral("Команды выполняются от вашего имени: список папок их не ограничивает."),
                               *toggles, content);
    bind(commands_, &ClaudeRemote::Settings::commands);
    ownerSessions_ = noteToggle(QStringLiteral("Ваши сессии терминала"),
                                    QStringLiteral("Читать и вводить и в сессии, которые открыл не Claude."), *toggles,
                                    content);
    bind(ownerSessions_, &ClaudeRemote::Settings::ownerSessions);
    ownerSessions_->setEnabled(settings_.commands);
    layout->addLayout(toggles);
    addShown(*allowedBox_, content);
}

void ClaudeRemoteSection::buildCalls() {
    removeRowsLater(*callsBox_);
    callsHeader_ = nullptr;
    if (calls_.empty()) return;
    callsHeader_ = disclosureHeader(QStringLiteral("Последние вызовы (") + QString::number(calls_.size()) + QStringLiteral(")"),
                              showCalls_, body_);
    connect(callsHeader_, &QToolButton::toggled, this, [this](bool on) {
        showCalls_ = on;
        display();
    });
    addShown(*callsBox_, callsHeader_, Qt::AlignLeft);
    if (!showCalls_) return;
    auto* content = new QWidget(body_);
    auto* layout = sectionColumn(content, 3);
    layout->setContentsMargins(0, 4, 0, 0);
    for (const VantorStore::Action& call : calls_) {
        QHBoxLayout* line = sectionRow();
        QLabel* time = accessLabel(connectorTime(call.date), TextStyle::caption, Tint::secondary, false, content);
        line->addWidget(time, 0, Qt::AlignBaseline);
        line->addWidget(elidedLabel(connectorText(call.name), TextStyle::caption, Tint::primary, 360, content), 0, Qt::AlignBaseline);
        line->addStretch(1);
        layout->addLayout(line);
    }
    addShown(*callsBox_, content);
}
