/*
 * Builds a scrolling page: a lasting header of actions above lists that are thrown away and
 * rebuilt whenever the sessions or the Quillo model change. The constructor lays out the header,
 * connects both change signals to rebuild and calls it once. Showing the page asks for the
 * sessions but ignores the list handed to the callback, because redrawing hangs on
 * sessionsChanged. The widget pointers given out for rows and groups are valid only until the next
 * rebuild. Terminal actions check for services when clicked, as there may be none.
 */
#include "Tavrin_Kelvane/Terminals/TerminalHubView.hpp"

#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloMenuTexts.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloMenus.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "VantorCore/Text/AppLanguage.hpp"
#include "TavrinDesign/ControlStyle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace terminalHubViewFile {
namespace {

using TavrinDesign::TextStyle;

// Has no parent yet; the caller fills it and hands it to a group.
QHBoxLayout* hubRow() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    return row;
}

QLabel* oneLine(const QString& text, QWidget* parent) {
    QLabel* label = accessLabel(text, TextStyle::subheadline, Tint::primary, false, parent);
    // Ignoring the width hint keeps a long title from widening the page: the label takes what the
    // row has left, down to the minimum of 60.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(60);
    return label;
}

}  // namespace
}  // namespace terminalHubViewFile


TerminalHubView::TerminalHubView(TerminalServices* services, QuilloModel& quillo, QWidget* parent)
    : QScrollArea(parent), services_(services), quillo_(quillo) {
    // Makes the holder follow the viewport's width instead of keeping its own size.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page_ = new QWidget(this);
    page_->setMaximumWidth(contentWidth);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    new_ = new QPushButton(QStringLiteral("Новый терминал"), page_);
    new_->setIcon(SettingsSymbols::icon("plus", palette().color(QPalette::ButtonText), 14, *this));
    // Prominent, but not the default: Return opens no terminal.
    new_->setAutoDefault(false);
    TavrinDesign::makeProminent(*new_);
    connect(new_, &QPushButton::clicked, this, [this] {
        if (services_) services_->openNewTerminalWindow();
    });
    header->addWidget(new_);
    quilloMenu_ = new QPushButton(QStringLiteral("Quillo"), page_);
    auto* menu = new QMenu(quilloMenu_);
    // Filled each time it opens, so the entries reflect the model at that moment; without the
    // clear they would pile up with every opening.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        QuilloMenus::addNew(*menu, quillo_, false, [this](const std::optional<std::string>& agent) {
            // The hook may be unset, so it is tested before the call.
            if (services_ && services_->terminals().startQuillo) services_->terminals().startQuillo(agent);
        });
    });
    quilloMenu_->setMenu(menu);
    header->addWidget(quilloMenu_);
    header->addStretch(1);
    auto* settings = new LinkButton(QStringLiteral("Настройки терминала…"), page_);
    connect(settings, &QPushButton::clicked, this, [] { SettingsWindow::show(std::optional(SettingsPane::terminal)); });
    header->addWidget(settings);
    column->addLayout(header);

    // A layout of its own lets rebuild empty the lists without touching the header or the stretch
    // below them.
    lists_ = new QVBoxLayout;
    lists_->setSpacing(18);
    column->addLayout(lists_);
    column->addStretch(1);
    auto* holder = new QWidget(this);
    auto* left = new QHBoxLayout(holder);
    left->setContentsMargins(0, 0, 0, 0);
    // The page takes the width first, up to contentWidth. In a viewport 1000 wide it stops at 680
    // and the empty stretch takes the rest, which keeps the page at the left.
    left->addWidget(page_, 1);
    left->addStretch(0);
    setWidget(holder);

    // With `this` as the context object, both connections end when the view is destroyed.
    if (services_) connect(&services_->terminals(), &Terminals::sessionsChanged, this, [this] { rebuild(); });
    connect(&quillo_, &QuilloModel::changed, this, [this] { rebuild(); });
    // Comes last because rebuild uses lists_, page_ and quilloMenu_, which must exist by then.
    rebuild();
}

void TerminalHubView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    refreshSessions();
}

void TerminalHubView::refreshSessions() {
    // A host that does not answer is not started; the answer redraws through the client.
    if (services_) services_->terminals().listSessions([](const std::vector<Term::TermSessionInfo>&) {});
}

void TerminalHubView::rebuild() {
    // takeAt hands over the layout item, which is deleted here, but deleting an item does not
    // delete its widget. The widget goes through deleteLater because a rebuild may be set off by a
    // click on a button inside it, whose handler is then still running.
    while (QLayoutItem* item = lists_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // These point into the widgets just scheduled for deletion, so they are reset before new rows
    // are made and the accessors do not return stale pointers.
    openButtons_.clear();
    rowTitles_.clear();
    empty_ = nullptr;
    quilloGroup_ = nullptr;
    quilloMenu_->setVisible(quillo_.available());

    auto* background = new SettingsGroup(QStringLiteral("Сессии в фоне"), page_);
    const std::vector<Term::TermSessionInfo> sessions =
        services_ ? services_->terminals().unshownSessions() : std::vector<Term::TermSessionInfo>{};
    // empty_ is set only in this case; with sessions to show, emptyLine() returns null.
    if (sessions.empty()) {
        empty_ = accessLabel(QString::fromUtf8(emptyText), TavrinDesign::TextStyle::callout, Tint::secondary, true, background);
        empty_->setContentsMargins(10, 6, 10, 6);
        background->add(empty_);
    }
    for (const Term::TermSessionInfo& session : sessions) {
        QHBoxLayout* row = terminalHubViewFile::hubRow();
        // A session with a `keep` value gets the arrow symbol and a tooltip about its command
        // being restarted; others get the plain terminal symbol.
        const bool keeps = session.keep.has_value();
        QLabel* symbol = new QLabel(background);
        symbol->setPixmap(SettingsSymbols::icon(keeps ? "arrow.clockwise" : "terminal",
                                                palette().color(QPalette::PlaceholderText), 14, *this)
                              .pixmap(14, 14));
        if (keeps) symbol->setToolTip(QStringLiteral("Команда запускается снова, когда завершится"));
        row->addWidget(symbol);
        QString title = QString::fromStdString(session.title);
        // A title "zsh" with the foreground "vim" reads "zsh — vim"; without a foreground the
        // title stands alone.
        if (session.foreground) title += QStringLiteral(" — ") + QString::fromStdString(*session.foreground);
        QLabel* line = terminalHubViewFile::oneLine(title, background);
        // Each session adds one entry to rowTitles_ and one to openButtons_, so the same index in
        // both means the same row.
        rowTitles_.push_back(line);
        row->addWidget(line, 1);
        auto* open = new QPushButton(QStringLiteral("Открыть"), background);
        // Copied for the click handler: `session` refers to an element of a local vector that is
        // gone when the button is pressed.
        const std::string id = session.id;
        connect(open, &QPushButton::clicked, this, [this, id] {
            if (services_) services_->openSessionWindow(id);
        });
        openButtons_.push_back(open);
        row->addWidget(open);
        background->add(row);
    }
    lists_->addWidget(background);

    // Without Quillo terminals the group is not made at all, and quilloGroup() stays null.
    if (quillo_.terminals().empty()) return;
    quilloGroup_ = new SettingsGroup(QStringLiteral("Терминалы Quillo"), page_);
    for (const QuilloTerminal& terminal : quillo_.terminals()) {
        QHBoxLayout* row = terminalHubViewFile::hubRow();
        auto* dot = new QLabel(quilloGroup_);
        dot->setPixmap(QuilloMenus::statusDot(terminal, palette()).pixmap(10, 10));
        row->addWidget(dot);
        row->addWidget(terminalHubViewFile::oneLine(QString::fromStdString(QuilloMenuTexts::menuTitle(terminal, Language::current())),
                               quilloGroup_),
                       1);
        // Held as a plain QPushButton pointer so that both pairs in the loop below have the same
        // type, which the braced list requires.
        QPushButton* watch = new LinkButton(QStringLiteral("Только смотреть"), quilloGroup_);
        auto* open = new QPushButton(QStringLiteral("Открыть"), quilloGroup_);
        for (auto [button, observe] : {std::pair{watch, true}, std::pair{open, false}}) {
            // The terminal is captured by value, so the click opens the one this row was built
            // from even if the model has since replaced its list.
            connect(button, &QPushButton::clicked, this, [this, terminal, observe] {
                if (services_ && services_->terminals().openQuillo) services_->terminals().openQuillo(terminal, observe);
            });
            row->addWidget(button);
        }
        quilloGroup_->add(row);
    }
    lists_->addWidget(quilloGroup_);
}

// Reads the texts back from the labels, so the result follows the last rebuild and is empty when
// there are no background sessions.
QStringList TerminalHubView::backgroundRows() const {
    QStringList rows;
    for (const QLabel* title : rowTitles_) rows << title->text();
    return rows;
}
