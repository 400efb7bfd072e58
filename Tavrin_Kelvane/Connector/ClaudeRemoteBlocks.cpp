/*
 * Builds the rows of the connector section from the state the section already holds and wires
 * their signals to its actions. display() finds which part is out of date and calls buildState,
 * buildGrants, buildAllowed or buildCalls; each empties its own box and fills it with fresh
 * widgets. Typed text and fold states live in the section (code_, name_, showAllowed_, showCalls_)
 * and not in the controls, so a rebuild can restore them. The name block moves between the state
 * box and the permissions box, and nameEdited keeps its labels in step with name_.
 */
#include "Tavrin_Kelvane/Connector/ClaudeRemoteSection.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"
#include "Tavrin_Kelvane/Access/AccessTexts.hpp"
#include "Tavrin_Kelvane/Connector/ConnectorTexts.hpp"
#include "Tavrin_Kelvane/Connector/ConnectorWidgets.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Windows/LayoutRows.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TermCore/Connector/ConnectorName.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using TavrinDesign::TextStyle;

// The name block stands in one place at a time, the state block or the permissions: the
// pointers go with the block that held them.
void ClaudeRemoteSection::forgetNameWithin(QLayout& box) {
    // Has to run before the box is emptied, because the block is found by walking the items still
    // in it. A name field that sits in the other box is no descendant of these parts, so its
    // pointers stay.
    for (int i = 0; i < box.count(); ++i) {
        // Items that are nested layouts have no widget and are skipped. After a match nameField_
        // is null, so the remaining turns do nothing.
        QWidget* part = box.itemAt(i)->widget();
        if (!part || !nameField_ || !part->isAncestorOf(nameField_)) continue;
        // A QPointer clears itself only once its widget is destroyed. Clearing by hand keeps
        // nameEdited and applyName from writing to a block that is on its way out.
        nameField_ = nullptr;
        twin_ = nullptr;
        connectorName_ = nullptr;
    }
}

// May run inside a signal of one of the rows it replaces: Return in the code field calls
// submitCode, then display, then this. The old rows must therefore outlive the call, and the
// pointers to them are dropped here at once.
void ClaudeRemoteSection::buildState() {
    forgetNameWithin(*stateBox_);
    removeRowsLater(*stateBox_);
    codeField_ = nullptr;
    connect_ = deny_ = open_ = cancel_ = nullptr;
    // Copy buttons are made only for blocks of this box (the connector's name row and the address
    // row), so the whole list can go.
    copyButtons_.clear();
    // Uses the same call with the same three inputs as the state key in display(), so the block
    // built here is the one the key describes. When the connector is off the box stays empty.
    switch (ConnectorTexts::block(settings_.enabled, pending_, until_)) {
    case ConnectorTexts::Block::off: return;
    case ConnectorTexts::Block::pending: ConnectorWidgets::addShown(*stateBox_, pendingBlock(body_)); break;
    case ConnectorTexts::Block::window: ConnectorWidgets::addShown(*stateBox_, windowBlock(body_)); break;
    case ConnectorTexts::Block::idle: ConnectorWidgets::addShown(*stateBox_, idleBlock(body_)); break;
    }
}

// Needs pending_ to hold a value. Shows a spinner or the code row, depending on checking_:
// submitCode sets that flag, refresh clears it, and the flag is part of the state key, so each
// change swaps the row.
QWidget* ClaudeRemoteSection::pendingBlock(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = ConnectorWidgets::column(block, 6);
    layout->addWidget(accessLabel(QStringLiteral("Подключается «") + ConnectorTexts::plain(pending_->client) +
                                      QStringLiteral("» (код уйдёт на ") + ConnectorTexts::plain(pending_->redirect) +
                                      QStringLiteral(")"),
                                  TextStyle::callout, Tint::primary, true, block));
    if (!pending_->isKnownDestination()) {
        auto* warning = new QWidget(block);
        QHBoxLayout* line = ConnectorWidgets::row();
        warning->setLayout(line);
        // Top alignment keeps the icon beside the first line when the warning wraps.
        line->addWidget(AccessSymbols::symbolView("exclamationmark.triangle", Tint::orange, 14, warning), 0, Qt::AlignTop);
        line->addWidget(accessLabel(QStringLiteral("Это не ") + ConnectorWidgets::domain() +
                                        QStringLiteral(" и не этот компьютер. Подключайте, только если начали это вы."),
                                    TextStyle::caption, Tint::orange, true, warning),
                        1);
        layout->addWidget(warning);
    }
    // During the check there is no field and no button: codeField_, connect_ and deny_ stay null
    // as buildState left them, so the row offers no second answer to the same request.
    if (checking_) {
        QHBoxLayout* line = ConnectorWidgets::row();
        auto* spinner = new QProgressBar(block);
        // A range from 0 to 0 makes QProgressBar a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setFixedSize(16, 16);
        spinner->setTextVisible(false);
        line->addWidget(spinner);
        line->addWidget(accessLabel(QStringLiteral("Проверяем код…"), TextStyle::callout, Tint::secondary, false, block));
        line->addStretch(1);
        layout->addLayout(line);
    } else {
        QHBoxLayout* line = ConnectorWidgets::row();
        // Starts from code_, so digits already typed survive a rebuild, for instance when the
        // number of tries left changes.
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
        // Stores each keystroke without calling display(). The code is not part of the state key,
        // so ticks leave the field and its focus alone while the owner types.
        connect(codeField_, &QLineEdit::textChanged, this, [this](const QString& text) {
            code_ = text;
            if (connect_) connect_->setEnabled(ConnectorTexts::codeComplete(code_));
        });
        // Return gets here even while the button is disabled, so submitCode tests again that the
        // code is complete.
        connect(codeField_, &QLineEdit::returnPressed, this, [this] { submitCode(); });
        connect(connect_, &QPushButton::clicked, this, [this] { submitCode(); });
        connect(deny_, &QPushButton::clicked, this, [this] { deny(); });
    }
    // Stands outside the branch above, so it can show under the spinner as well as under the code
    // row. Without a value there is no line; the count is in the state key, so going from 3 to 2
    // rebuilds the block.
    if (const std::optional<std::int64_t> tries = ConnectorTexts::triesLeft(outcome_, *pending_))
        layout->addWidget(accessLabel(QStringLiteral("Код не тот. Осталось попыток: ") + QString::number(*tries),
                                      TextStyle::caption, Tint::orange, false, block));
    return block;
}

// Needs until_ to hold a value. It gives the owner both things to paste, the connector's name and
// its address, next to the steps for using them.
QWidget* ClaudeRemoteSection::windowBlock(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = ConnectorWidgets::column(block, 6);
    // A refusal is told here because a denied sign-in no longer has a pending block of its own to
    // show it in.
    if (ConnectorTexts::refused(outcome_))
        layout->addWidget(
            accessLabel(QStringLiteral("Подключение отклонено."), TextStyle::caption, Tint::orange, false, block));
    layout->addWidget(accessLabel(QStringLiteral("Ждём подключения до ") + ConnectorWidgets::timeText(*until_), TextStyle::callout,
                                  Tint::primary, false, block));
    layout->addWidget(accessLabel(QStringLiteral("В ") + ConnectorWidgets::domain() +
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

// The button's text and the rows below it depend on whether grants_ is empty, which is why
// display() puts "e" or "g" in the state key.
QWidget* ClaudeRemoteSection::idleBlock(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = ConnectorWidgets::column(block, 6);
    open_ = new QPushButton(grants_.empty() ? QStringLiteral("Подключить Claude…") : QStringLiteral("Подключить ещё…"), block);
    // The 10 minutes are plain text here. The length that takes effect is
    // ClaudeRemote::connectWindowSeconds in openWindow, so the two have to change together.
    open_->setToolTip(QStringLiteral("Открывает подключение на 10 минут: только тогда этот Mac принимает новый вход."));
    open_->setAutoDefault(false);
    connect(open_, &QPushButton::clicked, this, [this] { openWindow(); });
    layout->addWidget(open_, 0, Qt::AlignLeft);
    // Before the first connection the name and address are shown ready to paste. Once there are
    // grants, the name is edited among the permissions and the address returns with the connect
    // window.
    if (grants_.empty()) {
        layout->addWidget(nameBlock(block, true));
        layout->addWidget(addressRow(block));
    }
    return block;
}

// Sets nameField_, twin_ and, with the connector row, connectorName_. There is one set of these
// members, so any earlier name block must have been forgotten before this runs.
QWidget* ClaudeRemoteSection::nameBlock(QWidget* parent, bool withConnectorRow) {
    auto* block = new QWidget(parent);
    auto* layout = ConnectorWidgets::column(block, 4);
    auto* naming = new QVBoxLayout;
    naming->setSpacing(2);
    QHBoxLayout* line = ConnectorWidgets::row();
    const QString title = QStringLiteral("Имя этого Mac для Claude");
    line->addWidget(accessLabel(title, TextStyle::callout, Tint::primary, false, block));
    // The field gets its text before textChanged is connected, so building it does not count as an
    // edit.
    nameField_ = new QLineEdit(name_, block);
    nameField_->setAccessibleName(title);
    nameField_->setMaximumWidth(180);
    // Typing only updates name_ and the labels. Nothing is written to the settings until applyName
    // runs.
    connect(nameField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        name_ = text;
        nameEdited();
    });
    // Return and the field losing its focus.
    connect(nameField_, &QLineEdit::editingFinished, this, [this] { applyName(); });
    line->addWidget(nameField_);
    line->addStretch(1);
    naming->addLayout(line);
    // Created empty, like the connector's name below; nameEdited at the end fills both and hides
    // this one when there is no twin.
    twin_ = accessLabel({}, TextStyle::caption, Tint::orange, true, block);
    naming->addWidget(twin_);
    layout->addLayout(naming);
    if (withConnectorRow) {
        QHBoxLayout* names = ConnectorWidgets::row();
        names->addWidget(accessLabel(QStringLiteral("Название коннектора:"), TextStyle::caption, Tint::secondary, false, block));
        connectorName_ = accessLabel({}, TextStyle::caption, Tint::primary, false, block);
        connectorName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        names->addWidget(connectorName_);
        // The value is left empty because copy() ignores it for the key "name" and works out the
        // name at the click, after applyName has stored what was typed.
        names->addWidget(copyButtonFor("name", {}, block));
        names->addStretch(1);
        layout->addLayout(names);
    }
    nameEdited();
    return block;
}

// The connector's name follows the typing; the twin warning too.
void ClaudeRemoteSection::nameEdited() {
    // The labels may be missing: applyName calls this too, also when no name block is shown or
    // when the block has no connector row.
    if (connectorName_) {
        // Typed text that cleanName rejects shows the name now in force instead. If cleanName
        // gives "Studio" the label reads "Kelvane Studio"; copy() puts the same prefix on the
        // clipboard, so both places must agree.
        const std::optional<std::string> cleaned = ClaudeRemote::cleanName(name_.toStdString());
        connectorName_->setText(QStringLiteral("Kelvane ") + ConnectorWidgets::text(cleaned.value_or(ClaudeRemote::connectorName())));
    }
    if (twin_) {
        const std::optional<std::string> twin = nameTwin();
        twin_->setVisible(twin.has_value());
        if (twin)
            twin_->setText(QStringLiteral("Так же называется «") + ConnectorWidgets::text(*twin) + QStringLiteral("»: Claude их не различит."));
    }
}

QWidget* ClaudeRemoteSection::addressRow(QWidget* parent) {
    auto* line = new QWidget(parent);
    QHBoxLayout* layout = ConnectorWidgets::row();
    line->setLayout(layout);
    const std::string address = ConnectorTexts::connectorAddress(RemoteIdentity::macID());
    layout->addWidget(ConnectorWidgets::addressLabel(ConnectorWidgets::text(address), 330, line));
    // The button carries the whole address, however much of it fits the label of width 330.
    layout->addWidget(copyButtonFor("address", address, line));
    layout->addStretch(1);
    return line;
}

// Every button made here is listed in copyButtons_ under its key, which is how copy() later finds
// and relabels it.
QPushButton* ClaudeRemoteSection::copyButtonFor(const std::string& key, const std::string& value, QWidget* parent) {
    // copied_ outlives the widgets, so a rebuilt button still says that its text was copied. While
    // copied_ is empty the comparison is false for any key.
    auto* button = new QPushButton(copied_ == key ? QStringLiteral("Скопировано") : QStringLiteral("Скопировать"), parent);
    button->setAutoDefault(false);
    // key and value are captured by copy, since the references end with this call and the button
    // lives on.
    connect(button, &QPushButton::clicked, this, [this, key, value] { copy(key, value); });
    copyButtons_.emplace_back(key, button);
    return button;
}

// Makes one row per grant in the order of grants_, and revokeButtons_ follows the same order.
void ClaudeRemoteSection::buildGrants() {
    removeRowsLater(*grantsBox_);
    revokeButtons_.clear();
    for (const ClaudeRemote::Grant& grant : grants_) {
        auto* line = new QWidget(body_);
        QHBoxLayout* layout = ConnectorWidgets::row(8);
        line->setLayout(layout);
        layout->addWidget(
            AccessSymbols::symbolView(grant.redirect == ClaudeRemote::serviceDomain ? "cloud" : "laptopcomputer",
                                      Tint::secondary, 18, line));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(accessLabel(ConnectorTexts::plain(grant.client), TextStyle::callout, Tint::primary, false, line));
        // A grant without lastCall says that nothing was called yet. The relative time is worked
        // out once per build; display() puts the same wording in its key, so the row is rebuilt
        // when the wording changes.
        const QString last = grant.lastCall ? QStringLiteral("последний вызов: ") + ConnectorWidgets::text(grant.lastTool.value_or("")) + ' ' +
                                                  AccessTexts::relativeText(*grant.lastCall, now())
                                            : QStringLiteral("подключён, вызовов ещё не было");
        texts->addWidget(accessLabel(last, TextStyle::caption, Tint::secondary, false, line));
        layout->addLayout(texts);
        layout->addStretch(1);
        auto* revokeButton = new QPushButton(QStringLiteral("Отозвать"), line);
        revokeButton->setAutoDefault(false);
        // The id is copied because refresh() may replace grants_ while this button is still on
        // screen.
        connect(revokeButton, &QPushButton::clicked, this, [this, id = grant.id] { revoke(id); });
        layout->addWidget(revokeButton);
        revokeButtons_.push_back(revokeButton);
        ConnectorWidgets::addShown(*grantsBox_, line);
    }
}

// The header is built even when the part is folded; the controls below it exist only while
// showAllowed_ is set.
void ClaudeRemoteSection::buildAllowed() {
    forgetNameWithin(*allowedBox_);
    removeRowsLater(*allowedBox_);
    removeFolders_.clear();
    const std::vector<std::string> folders = settings_.allowedFolders();
    allowedHeader_ = ConnectorWidgets::disclosureHeader(ConnectorTexts::allowedTitle(folders.size(), settings_.commands), showAllowed_, body_);
    // Flipping showAllowed_ changes the "x" in the permissions key, so display() comes back here
    // and builds the part folded or unfolded.
    connect(allowedHeader_, &QToolButton::toggled, this, [this](bool on) {
        showAllowed_ = on;
        display();
    });
    ConnectorWidgets::addShown(*allowedBox_, allowedHeader_, Qt::AlignLeft);
    // Cleared before the early return, so a folded part reports null controls and not those of the
    // last build.
    writeFiles_ = commands_ = ownerSessions_ = nullptr;
    addFolder_ = nullptr;
    if (!showAllowed_) return;

    auto* content = new QWidget(body_);
    auto* layout = ConnectorWidgets::column(content, 8);
    layout->setContentsMargins(0, 4, 0, 0);
    // With connections present and no window open, the state block has no name field, so the name
    // is edited here. The test must match namePart in display(), or the field would not appear and
    // go when it should.
    if (!grants_.empty() && !until_) {
        layout->addWidget(nameBlock(content, false));
        layout->addWidget(accessLabel(QStringLiteral("Подключения продолжают работать. Название коннектора в ") + ConnectorWidgets::domain() +
                                          QStringLiteral(" меняется, только если удалить его и добавить снова."),
                                      TextStyle::caption, Tint::secondary, true, content));
    }
    layout->addWidget(accessLabel(QStringLiteral("Файлы — только в этих папках; ключи, пароли и .env не читаются никогда."),
                                  TextStyle::caption, Tint::secondary, true, content));
    for (const std::string& folder : folders) {
        QHBoxLayout* line = ConnectorWidgets::row();
        line->addWidget(AccessSymbols::symbolView("folder", Tint::secondary, 14, content));
        line->addWidget(ConnectorWidgets::elidedLabel(ConnectorWidgets::homeAbbreviated(folder), TextStyle::callout, Tint::primary, 340, content));
        line->addStretch(1);
        auto* remove = new QPushButton(content);
        remove->setFlat(true);
        // The button has only an icon, hence the accessible name below.
        remove->setIcon(SettingsSymbols::icon("minus.circle", TavrinDesign::secondaryForeground(palette()), 14, *this));
        remove->setToolTip(QStringLiteral("Убрать папку"));
        remove->setAccessibleName(QStringLiteral("Убрать папку"));
        // The path is copied, as the list it comes from is local to this build.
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
        // clicked comes only from the owner's action, while toggled would also fire for the
        // setChecked above and write the settings during a build.
        connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
            // Starts from a copy of all settings and changes one field. Ticking writeFiles, for
            // example, saves that field as true and leaves folders, commands and the name as they
            // were.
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
    commands_ = ConnectorWidgets::noteToggle(QStringLiteral("Команды, терминал и снимок экрана"),
                               QStringLiteral("Команды выполняются от вашего имени: список папок их не ограничивает."),
                               *toggles, content);
    bind(commands_, &ClaudeRemote::Settings::commands);
    ownerSessions_ = ConnectorWidgets::noteToggle(QStringLiteral("Ваши сессии терминала"),
                                    QStringLiteral("Читать и вводить и в сессии, которые открыл не Claude."), *toggles,
                                    content);
    bind(ownerSessions_, &ClaudeRemote::Settings::ownerSessions);
    // Only usable while commands are allowed. The stored value still shows in the disabled box,
    // and switching commands changes the key, so this is set anew.
    ownerSessions_->setEnabled(settings_.commands);
    layout->addLayout(toggles);
    ConnectorWidgets::addShown(*allowedBox_, content);
}

// The calls are shown in the order of calls_. With no calls there is no header either, but
// showCalls_ keeps its value for when some come.
void ClaudeRemoteSection::buildCalls() {
    removeRowsLater(*callsBox_);
    callsHeader_ = nullptr;
    if (calls_.empty()) return;
    // The number counts the rows below and not the whole log: refresh() keeps at most callsShown,
    // which is 20.
    callsHeader_ = ConnectorWidgets::disclosureHeader(QStringLiteral("Последние вызовы (") + QString::number(calls_.size()) + QStringLiteral(")"),
                              showCalls_, body_);
    connect(callsHeader_, &QToolButton::toggled, this, [this](bool on) {
        showCalls_ = on;
        display();
    });
    ConnectorWidgets::addShown(*callsBox_, callsHeader_, Qt::AlignLeft);
    if (!showCalls_) return;
    auto* content = new QWidget(body_);
    auto* layout = ConnectorWidgets::column(content, 3);
    layout->setContentsMargins(0, 4, 0, 0);
    for (const VantorStore::Action& call : calls_) {
        QHBoxLayout* line = ConnectorWidgets::row();
        QLabel* time = accessLabel(ConnectorWidgets::timeText(call.date), TextStyle::caption, Tint::secondary, false, content);
        line->addWidget(time, 0, Qt::AlignBaseline);
        // A long name is cut to a width of 360, and the shared baseline keeps the time and the
        // name on one line of text.
        line->addWidget(ConnectorWidgets::elidedLabel(ConnectorWidgets::text(call.name), TextStyle::caption, Tint::primary, 360, content), 0, Qt::AlignBaseline);
        line->addStretch(1);
        layout->addLayout(line);
    }
    ConnectorWidgets::addShown(*callsBox_, content);
}
