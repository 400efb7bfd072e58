/*
 * Builds the terminal settings page and keeps its two sides in step with the profile store. One
 * value, the selected row's id, drives everything: selecting a row stores it, refills the list
 * from it, picks the page on the right and updates the button bar. Edits go straight to the store
 * or the defaults document, and the store's change callback leads back to the list, the bar and
 * the open editor. Save failures are written to the error stream and do not interrupt the page.
 * The client must outlive any use of the page except its destruction, which checks for that.
 */
#include "Tavrin_Kelvane/Terminals/TerminalSettingsView.hpp"

#include "Platform/Random.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "TermCore/Host/ShellIntegration.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Terminals/LicensePopover.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalHotkey.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalMenuActions.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace {

// Holds the row's id: a profile id or the word for the general row. The "Профили" heading has no
// such value, which is how the selection handler tells it apart.
constexpr int roleID = Qt::UserRole;

// A switch with its explanatory second line under it.
QWidget* toggle(const QString& title, const QString& why, bool value, std::function<void(bool)> changed, CheckRow*& out,
                QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    // Handed back through the reference because the caller gets only the wrapping widget, while
    // the page needs the switch itself, for example to disable it.
    out = new CheckRow(title, std::move(changed), w);
    out->setChecked(value);
    column->addWidget(out);
    auto* second = new QLabel(why, w);
    second->setWordWrap(true);
    QFont f = second->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    second->setFont(f);
    QPalette p = second->palette();
    p.setColor(QPalette::WindowText, TavrinDesign::secondaryForeground(parent->palette()));
    second->setPalette(p);
    second->setContentsMargins(24, 0, 0, 0);
    column->addWidget(second);
    return w;
}

// Callers hold the defaults by const reference and cannot set through it, so a second object is
// opened on the same domain and folder.
UserDefaults writable(const UserDefaults& d) { return *UserDefaults::open(d.domain(), d.file().parent_path()); }

// The caller is not told of a failure: the error is printed, and the code that follows, such as
// the restyling, still runs.
void store(const UserDefaults& d, std::string_view key, const DefaultsValue& value) {
    try {
        writable(d).set(key, value);
    } catch (const DefaultsError& error) {
        std::cerr << "tavrin-kelvane: the terminal setting is not saved: " << error.what() << '\n';
    }
}

}  // namespace

TerminalSettingsView::TerminalSettingsView(Links links, std::optional<std::string> start, QWidget* parent)
    : QWidget(parent), links_(std::move(links)), alive_(&links_.terminals) {
    setMinimumSize(720, 520);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto* left = new QWidget(split);
    left->setMinimumWidth(220);
    left->setMaximumWidth(300);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    list_ = new QListWidget(left);
    list_->setFrameShape(QFrame::NoFrame);
    leftColumn->addWidget(list_, 1);
    auto* divider = new QFrame(left);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    leftColumn->addWidget(divider);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(4);
    // Index i ties together the symbol, the tooltip and the slot in the bar: 0 adds, 1 copies, 2
    // deletes, 3 makes default. The connections below and the bar's update use the same numbers,
    // so a new button in the middle means changing them all.
    const char* symbols[] = {"plus", "plus.square.on.square", "minus", "star"};
    const char* tips[] = {"Новый профиль", "Копия профиля", "Удалить профиль",
                          "Сделать основным: новые окна открываются с этим профилем"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(left);
        // The symbol's name is kept on the button so that a later update can see which icon is
        // showing.
        b->setProperty("symbol", QString::fromLatin1(symbols[i]));
        b->setIcon(SettingsSymbols::icon(symbols[i], TavrinDesign::primaryForeground(palette()), 14, *this));
        b->setIconSize(QSize(14, 14));
        b->setToolTip(QString::fromUtf8(tips[i]));
        b->setAccessibleName(b->toolTip());
        b->setAutoRaise(true);
        b->setFixedSize(24, 24);
        bar_[i] = b;
        // The stretch goes in before the last button and pushes the star to the far end, away from
        // the three that change the list.
        if (i == 3) bar->addStretch(1);
        bar->addWidget(b);
    }
    leftColumn->addLayout(bar);
    connect(bar_[0], &QToolButton::clicked, this, [this] { addProfile(nullptr); });
    connect(bar_[1], &QToolButton::clicked, this, [this] {
        if (const TerminalProfile* p = selectedProfile()) {
            // The pointer leads into the store's own list, which adding a profile replaces, so a
            // detached copy is passed.
            const TerminalProfile copy = *p;
            addProfile(&copy);
        }
    });
    connect(bar_[2], &QToolButton::clicked, this, [this] { deleteSelected(); });
    connect(bar_[3], &QToolButton::clicked, this, [this] { makeSelectedDefault(); });

    auto* right = new QWidget(split);
    right->setMinimumWidth(460);
    right_ = new QStackedLayout(right);
    auto* generalArea = new QScrollArea(right);
    generalArea->setWidgetResizable(true);
    generalArea->setFrameShape(QFrame::NoFrame);
    general_ = buildGeneral();
    generalArea->setWidget(general_);
    right_->addWidget(generalArea);
    auto* editorArea = new QScrollArea(right);
    editorArea->setWidgetResizable(true);
    editorArea->setFrameShape(QFrame::NoFrame);
    editorHolder_ = editorArea;
    right_->addWidget(editorArea);
    auto* prompt = new QLabel(QStringLiteral("Выберите профиль"), right);
    prompt->setAlignment(Qt::AlignCenter);
    prompt_ = prompt;
    right_->addWidget(prompt);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 520});
    // At a larger text size the general settings need more than the column's 460: the
    // column and the page grow to them rather than scroll them sideways.
    general_->ensurePolished();
    // Room for the vertical scroll bar is included, since it takes its width from the form.
    // Suppose the form needs 500, the bar 14 and the splitter handle 5: the column becomes 514 and
    // the page 220 + 5 + 514 = 739, above its 720. If the form needs 440, then 454 stays below
    // 460, and the page keeps 720.
    const int generalWidth = general_->minimumSizeHint().width() + generalArea->verticalScrollBar()->sizeHint().width();
    right->setMinimumWidth(std::max(right->minimumWidth(), generalWidth));
    setMinimumWidth(std::max(minimumWidth(), left->minimumWidth() + split->handleWidth() + right->minimumWidth()));

    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Refilling the list also changes the current item. Without the flag each refill would
        // come back here and start another selection; the null check covers the list being
        // emptied.
        if (filling_ || !item) return;
        const QVariant id = item->data(roleID);
        if (id.isValid()) select(id.toString().toStdString());
    });
    // The store has a single callback slot, so this page takes it over. The destructor gives it
    // up, as the lambda captures the page.
    links_.terminals.profiles().onChange = [this] { storeChanged(); };
    select(start ? start : std::optional<std::string>(links_.terminals.profiles().defaultID()));
}

TerminalSettingsView::~TerminalSettingsView() {
    // The link to the client is a plain reference and cannot show that its target is gone; the
    // guarded pointer can. If the client went first, there is nothing left to unhook.
    if (alive_) links_.terminals.profiles().onChange = nullptr;
}

QWidget* TerminalSettingsView::buildGeneral() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    Terminals& terminals = links_.terminals;
    const UserDefaults& d = terminals.frameDefaults();
    const TerminalFrames now = TerminalFrames::read(d, terminals.framesOverride());

    auto* look = new SettingsGroup(QStringLiteral("Вид"), form);
    look->add(toggle(QStringLiteral("Рамки вокруг панелей"),
                     QStringLiteral("Панели как карточки с полями, у активной цветная рамка, над разделёнными панелями "
                                    "название программы и папка."),
                     now.framesEnabled, [this](bool on) {
                         // Stored first: the restyling passes no value along, so the panes can
                         // learn the new one only from what has been saved.
                         store(links_.terminals.frameDefaults(), "terminalFrames", DefaultsValue(on));
                         restyle();
                     }, frames_, look));
    look->add(toggle(QStringLiteral("Приглушать неактивные панели"),
                     QStringLiteral("Панели без клавиатуры бледнее, та, где вы печатаете, видна сразу."),
                     now.dimInactive, [this](bool on) {
                         store(links_.terminals.frameDefaults(), "terminalDimInactive", DefaultsValue(on));
                         restyle();
                     }, dim_, look));
    column->addWidget(look);

    auto* hot = new SettingsGroup(QStringLiteral("Окно по горячей клавише"), form);
    auto* hotRow = new QHBoxLayout;
    hotRow->setContentsMargins(0, 4, 0, 4);
    hotRow->addWidget(new QLabel(QStringLiteral("Клавиша"), hot));
    hotRow->addStretch(1);
    hotkey_ = new QComboBox(hot);
    for (const TerminalHotkey::Choice& c : TerminalHotkey::choices())
        hotkey_->addItem(qtText(c.label), qtText(c.id));
    // With nothing stored, the id "none" is looked up. An id that is not among the choices gives
    // -1, which is raised to 0, so the first entry shows and the box is never blank.
    hotkey_->setCurrentIndex(std::max(0, hotkey_->findData(QString::fromStdString(d.text("terminalHotkey").value_or("none")))));
    hotRow->addWidget(hotkey_);
    hot->add(hotRow);
    // This signal comes only from a choice made by the user, so setting the index above neither
    // writes the setting nor registers the key.
    connect(hotkey_, &QComboBox::activated, this, [this](int i) {
        store(links_.terminals.frameDefaults(), "terminalHotkey", DefaultsValue(hotkey_->itemData(i).toString().toStdString()));
        // Called after the store, because it is given no key as an argument. Without a hot key
        // object the choice is just saved.
        if (links_.hotkey) links_.hotkey->registerHotkey();
    });
    column->addWidget(hot);

    auto* input = new SettingsGroup(QStringLiteral("Ввод и оболочка"), form);
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    input->add(toggle(QStringLiteral("Безопасный ввод с клавиатуры"),
                      x11 ? QStringLiteral("Пока окно терминала впереди, другие окна не получают нажатий клавиш.")
                          : QStringLiteral("Нужен сеанс X11"),
                      terminals.secureInputWanted(), [this](bool on) {
                          // When the client has a handler, it alone receives the new state; the
                          // preference is written here only when there is none.
                          if (links_.terminals.setSecureInput) links_.terminals.setSecureInput(on);
                          else store(links_.terminals.frameDefaults(), "terminalSecureInput", DefaultsValue(on));
                      }, secure_, input));
    // Follows the platform plugin in use: under anything but xcb the switch still shows the wanted
    // state but cannot be changed, and its second line says why.
    secure_->setEnabled(x11);
    // Captured by value below, so the switch's callback does not depend on the client or on this
    // page.
    const std::filesystem::path folder = terminals.menuActions().shellIntegrationFolder;
    input->add(toggle(QStringLiteral("Интеграция с оболочкой (zsh, bash)"),
                      QStringLiteral("Метки команд, переход Ctrl+Shift+↑/Ctrl+Shift+↓, уведомление о долгих командах; ваши "
                                     ".zshrc и .bashrc не меняются. Для новых сессий."),
                      ShellIntegration::isEnabled(folder), [folder](bool on) { ShellIntegration::setEnabled(folder, on); },
                      integration_, input));
    column->addWidget(input);

    auto* about = new SettingsGroup(std::nullopt, form);
    auto* license = new QPushButton(QStringLiteral("Лицензия терминального движка Tavrin Kelvane…"), about);
    license->setFlat(true);
    license->setCursor(Qt::PointingHandCursor);
    license->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; text-align: left; }"));
    connect(license, &QPushButton::clicked, this,
            [license] { showLicensePopover(*license, QString::fromUtf8(TerminalEngineLicense::text)); });
    license_ = license;
    auto* licenseLine = new QHBoxLayout;  // the link at the leading edge, in either direction
    licenseLine->setContentsMargins(0, 0, 0, 0);
    licenseLine->addWidget(license);
    licenseLine->addStretch(1);
    about->add(licenseLine);
    column->addWidget(about);
    column->addStretch(1);
    return form;
}

void TerminalSettingsView::restyle() {
    for (TerminalWindowController* c : links_.terminals.controllers()) c->refreshPanes(true);
}

// Null means no selection, the general row, or an id the store no longer has; callers treat the
// three alike. The result points into the store's list and is good only until that list is
// replaced, so copy what must last longer.
const TerminalProfile* TerminalSettingsView::selectedProfile() const {
    if (!selection_) return nullptr;
    for (const TerminalProfile& p : links_.terminals.profiles().profiles())
        if (p.id == *selection_) return &p;
    return nullptr;
}

void TerminalSettingsView::select(std::optional<std::string> row) {
    const bool sameProfile = editor_ && row && editor_->profile().id == *row;
    // Set before the refill, since the list takes its current row from this value and the bar
    // looks up the profile by it.
    selection_ = std::move(row);
    fillList();
    if (!sameProfile) showRight();
    syncBar();
}

namespace {

// One row of the list: a symbol, the text, and a caption at the end.
QWidget* listRow(std::string_view symbol, const QString& text, const QString& caption, QWidget& list) {
    auto* row = new QWidget(&list);
    // Lets clicks fall through to the list, which would otherwise not see them and could not
    // select the row under this widget.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(TavrinDesign::leadingMargins(*row, {8, 0, 10, 0}));
    h->setSpacing(8);
    auto* icon = new QLabel(row);
    icon->setPixmap(SettingsSymbols::icon(symbol, TavrinDesign::primaryForeground(list.palette()), 16, list).pixmap(16, 16));
    h->addWidget(icon);
    h->addWidget(new QLabel(text, row), 1);
    if (!caption.isEmpty()) {
        auto* note = new QLabel(caption, row);
        QFont f = note->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        note->setFont(f);
        QPalette p = note->palette();
        p.setColor(QPalette::WindowText, TavrinDesign::secondaryForeground(list.palette()));
        note->setPalette(p);
        h->addWidget(note);
    }
    return row;
}

}  // namespace

void TerminalSettingsView::fillList() {
    // Silences the selection handler while clearing and refilling move the current item.
    filling_ = true;
    list_->clear();
    auto add = [this](std::string_view symbol, const QString& text, const QString& caption, const QString& id) {
        auto* item = new QListWidgetItem(list_);
        item->setData(roleID, id);
        // The visible text sits in a separate row widget, so the item needs its own text for
        // screen readers. A default profile named "Work" is read as "Work, основной".
        item->setData(Qt::AccessibleTextRole, caption.isEmpty() ? text : text + QStringLiteral(", ") + caption);
        item->setSizeHint(QSize(0, 30));
        list_->setItemWidget(item, listRow(symbol, text, caption, *list_));
        // Should two profiles share an id, the first row wins and stays current.
        if (selection_ == id.toStdString() && !list_->currentItem()) list_->setCurrentItem(item);
    };
    add("macwindow.on.rectangle", QStringLiteral("Все окна"), {}, QString::fromLatin1(general));
    auto* header = new QListWidgetItem(QStringLiteral("Профили"), list_);
    // No flags at all: the heading can be neither selected nor reached with the keyboard.
    header->setFlags(Qt::NoItemFlags);
    header->setSizeHint(QSize(0, 30));
    QFont semibold = header->font();
    semibold.setWeight(QFont::DemiBold);
    header->setFont(semibold);
    header->setForeground(TavrinDesign::secondaryForeground(palette()));
    const TerminalProfiles& store = links_.terminals.profiles();
    for (const TerminalProfile& p : store.profiles())
        add("terminal", QString::fromStdString(p.name), p.id == store.defaultID() ? QStringLiteral("основной") : QString(),
            QString::fromStdString(p.id));
    filling_ = false;
}

void TerminalSettingsView::showRight() {
    auto* area = static_cast<QScrollArea*>(editorHolder_);
    if (selection_ == general) {
        // The stack holds the scroll area, not the form. The form's parent is the viewport and the
        // viewport's parent is the area, hence two steps up; another wrapper around the form would
        // break this.
        right_->setCurrentWidget(general_->parentWidget()->parentWidget());
        return;
    }
    if (const TerminalProfile* p = selectedProfile()) {
        editor_ = new ProfileEditor(links_.terminals.profiles(), *p, links_.openBrowser);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(editor_);
        column->addStretch(1);
        // Deleting the old holder takes the previous editor with it. The member already points to
        // the new editor by then. The first time there is no holder, and deleting null does
        // nothing.
        delete area->takeWidget();
        area->setWidget(holder);
        right_->setCurrentWidget(area);
        return;
    }
    // Cleared because the editor dies with its holder on the next line, and a later store change
    // would otherwise call into it.
    editor_ = nullptr;
    delete area->takeWidget();
    right_->setCurrentWidget(prompt_);
}

void TerminalSettingsView::syncBar() {
    const TerminalProfiles& store = links_.terminals.profiles();
    const TerminalProfile* p = selectedProfile();
    bar_[1]->setEnabled(p != nullptr);
    // The last profile cannot be deleted. With one profile selected, copying is enabled and
    // deleting is not; with two, both are. On the general row there is no profile, so copy, delete
    // and star are all disabled.
    bar_[2]->setEnabled(p != nullptr && store.profiles().size() >= 2);
    const bool isDefault = p && p->id == store.defaultID();
    const char* star = isDefault ? "star.fill" : "star";
    // The icon is drawn again only when the star changes between outline and filled; this also
    // runs at every store change and selection.
    if (bar_[3]->property("symbol").toString() != QLatin1String(star)) {
        bar_[3]->setProperty("symbol", QString::fromLatin1(star));
        bar_[3]->setIcon(SettingsSymbols::icon(star, TavrinDesign::primaryForeground(palette()), 14, *this));
    }
    bar_[3]->setEnabled(p != nullptr && !isDefault);
}

// The right side is not rebuilt here. An open editor is told of the change and updates itself, so
// it survives edits that it made itself.
void TerminalSettingsView::storeChanged() {
    fillList();
    syncBar();
    if (editor_) editor_->storeChanged();
}

void TerminalSettingsView::addProfile(const TerminalProfile* source) {
    // The standard values with a fresh id, or a copy of every field of the source.
    TerminalProfile p = TerminalProfile::standard();
    if (source) {
        p = *source;
        p.name += " (копия)";
        // The copy needs its own id, since selection, deletion and the default all go by id. Names
        // may repeat: copying "Work" twice gives two profiles called "Work (копия)".
        p.id = Random::uuid();
    } else {
        p.name = "Новый профиль";
    }
    // The store takes whole lists, so the current one is copied, extended and handed back. The new
    // profile thus comes last.
    std::vector<TerminalProfile> all = links_.terminals.profiles().profiles();
    all.push_back(p);
    try {
        links_.terminals.profiles().setProfiles(std::move(all));
    } catch (const DefaultsError& error) {
        std::cerr << "tavrin-kelvane: the terminal profiles are not saved: " << error.what() << '\n';
    }
    select(p.id);
}

void TerminalSettingsView::deleteSelected() {
    TerminalProfiles& store = links_.terminals.profiles();
    // Repeats the bar's limit of two, because this method is public and can be called without the
    // button.
    if (!selection_ || store.profiles().size() < 2) return;
    const std::string gone = *selection_;
    std::vector<TerminalProfile> rest;
    for (const TerminalProfile& p : store.profiles())
        if (p.id != gone) rest.push_back(p);
    if (rest.empty()) return;  // every profile bore that id: the store keeps them
    try {
        store.setProfiles(rest);
        // The default must not name a deleted profile, so the first one left takes over. With A,
        // B, C and default B, deleting B makes A the default and selects it; deleting C leaves B
        // as the default and selects B.
        if (store.defaultID() == gone) store.setDefaultID(rest.front().id);
    } catch (const DefaultsError& error) {
        std::cerr << "tavrin-kelvane: the terminal profiles are not saved: " << error.what() << '\n';
    }
    select(store.defaultID());
}

void TerminalSettingsView::makeSelectedDefault() {
    // The general row has an id too but no profile behind it, so the second check keeps that word
    // from being stored as the default.
    if (!selection_ || !selectedProfile()) return;
    try {
        links_.terminals.profiles().setDefaultID(*selection_);
    } catch (const DefaultsError& error) {
        std::cerr << "tavrin-kelvane: the default terminal profile is not saved: " << error.what() << '\n';
    }
    syncBar();
}
