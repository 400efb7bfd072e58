/*
 * Fills menus with the multiplexer's terminals and with the ways to start a new one.
 * `addTerminals` and `addNew` read the model once, while the menu is being built, so a later
 * change in the model needs a newly filled menu. Choosing an entry calls the caller's `Open` or
 * `Start`, except ending a terminal, which goes to the model's own confirmation.
 */
#include "Tavrin_Kelvane/Quillo/QuilloMenus.hpp"

#include "TavrinDesign/HueColors.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloMenuTexts.hpp"
#include "VantorCore/Quillo/QuilloAgentMenu.hpp"
#include "VantorCore/Quillo/QuilloDisplay.hpp"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

namespace quilloMenusFile {
namespace {

// Text that comes from outside passes through here, so an "&" in a name does not turn into a
// keyboard shortcut.
QString entry(const std::string& text) { return QString::fromStdString(QuilloMenuTexts::entryText(text)); }

// A tooltip shows its text as written, whatever markup it holds.
QString plainTip(const std::string& text) { return Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNormal); }

// A disabled action serves as the group's heading: it can be read but not chosen.
void addTitle(QMenu& menu, const std::string& title) {
    QAction* line = menu.addAction(entry(title));
    line->setEnabled(false);
}

// Adds one terminal as a submenu with its state dot. The handlers hold copies of the terminal and
// of `open`, so they do not depend on the lists used while building; the model is held by
// reference and must outlive the menu.
void addTerminal(QMenu& menu, QuilloModel& model, const QuilloTerminal& terminal, const QuilloMenus::Open& open) {
    QMenu* sub = menu.addMenu(QuilloMenus::statusDot(terminal, menu.palette()),
                              entry(QuilloMenuTexts::menuTitle(terminal, Language::current())));
    QObject::connect(sub->addAction(QStringLiteral("Открыть")), &QAction::triggered, sub, [open, terminal] { open(terminal, false); });
    // The second argument tells the two entries apart: true asks for viewing only, false for an
    // ordinary opening.
    QObject::connect(sub->addAction(QStringLiteral("Только смотреть")), &QAction::triggered, sub,
                     [open, terminal] { open(terminal, true); });
    // Ending is offered only for terminals whose `vantor` is true; the others can just be opened
    // or watched.
    if (terminal.vantor == true) {
        sub->addSeparator();
        QObject::connect(sub->addAction(QStringLiteral("Завершить…")), &QAction::triggered, sub,
                         [&model, terminal] { model.confirmKill(terminal); });
    }
}

// Only the agent's name reaches `start`; the label may differ from it, as it does for grouped
// items that show their own title.
void addAgent(QMenu& menu, const QuilloAgent& agent, const std::string& label, const QuilloMenus::Start& start) {
    QAction* action = menu.addAction(entry(label));
    action->setToolTip(plainTip(agent.detail.value_or(agent.name)));
    QObject::connect(action, &QAction::triggered, &menu, [start, name = agent.name] { start(name); });
}

}  // namespace
}  // namespace quilloMenusFile

namespace QuilloMenus {

// Lists each group under its heading, with ordinary terminals directly in the menu and shells
// collected in one submenu after them. A group of two agents and three shells gives a heading, two
// entries and "Оболочки (3)".
void addTerminals(QMenu& menu, QuilloModel& model, const Open& open) {
    using namespace quilloMenusFile;
    // A `QMenu` hides its actions' tooltips unless told otherwise, and the setting is not passed
    // on to submenus, so `addNew` repeats it for each menu it makes.
    menu.setToolTipsVisible(true);
    for (const QuilloMenuTexts::Group& group : QuilloMenuTexts::groups(model.terminals())) {
        addTitle(menu, QuilloMenuTexts::groupTitle(group));
        std::vector<QuilloTerminal> shells;
        for (const QuilloTerminal& terminal : group.terminals) {
            if (Quillo::isShell(terminal)) {
                shells.push_back(terminal);
            } else {
                addTerminal(menu, model, terminal, open);
            }
        }
        if (shells.empty()) continue;
        QMenu* shellMenu = menu.addMenu(QStringLiteral("Оболочки (%1)").arg(shells.size()));
        for (const QuilloTerminal& shell : shells) addTerminal(*shellMenu, model, shell, open);
    }
}

// Adds the plain new terminal and, when agents are known, a submenu of them. Nothing at all is
// added while the multiplexer is unavailable.
void addNew(QMenu& menu, const QuilloModel& model, bool shortcut, const Start& start) {
    using namespace quilloMenusFile;
    if (!model.available()) return;
    menu.setToolTipsVisible(true);
    QAction* plain = menu.addAction(QStringLiteral("Новый терминал quillo"));
    // The terminal windows' own mapping of Command-Option-T: Ctrl+Shift stands for Command
    // there, so every plain Ctrl chord stays the shell's.
    if (shortcut) plain->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T));
    // No name asks for a plain terminal; the agent entries pass theirs.
    QObject::connect(plain, &QAction::triggered, &menu, [start] { start(std::nullopt); });
    if (model.agents().empty()) return;
    QMenu* agents = menu.addMenu(QStringLiteral("Агент quillo"));
    agents->setToolTipsVisible(true);
    const QuilloAgentMenu arranged(model.agents());
    for (const QuilloAgent& program : arranged.programs) addAgent(*agents, program, program.name, start);
    // The separator needs entries on both sides: programs before it, and groups or loose agents
    // after it.
    if (!arranged.programs.empty() && (!arranged.groups.empty() || !arranged.loose.empty())) agents->addSeparator();
    for (const QuilloAgentMenu::Group& group : arranged.groups) {
        QMenu* sub = agents->addMenu(entry(group.name));
        sub->setToolTipsVisible(true);
        for (const QuilloAgentMenu::Item& item : group.items) addAgent(*sub, item.agent, item.title, start);
    }
    for (const QuilloAgent& agent : arranged.loose) addAgent(*agents, agent, agent.name, start);
}

// Draws the coloured dot for a terminal's state; an absent or unfamiliar state is gray. The colour
// is resolved for the given palette at this moment, so an icon made for a light palette does not
// follow a switch to dark.
QIcon statusDot(const QuilloTerminal& terminal, const QPalette& palette) {
    using namespace TavrinDesign;
    const std::string state = terminal.state.value_or("");
    const AdaptiveColor& hue = state == "blocked" ? StatusColors::orange
                               : state == "error" ? StatusColors::red
                               : state == "working" ? HueColors::blue
                               : state == "done" ? StatusColors::green
                                                 : HueColors::gray;
    QPixmap dot(20, 20);
    // Set before the painter starts, so drawing is in logical units: 20 pixels at ratio 2 make a
    // 10-unit square, where the 8-unit circle leaves a margin of 1 all round.
    dot.setDevicePixelRatio(2);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hue.resolved(palette));
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    return QIcon(dot);
}

}  // namespace QuilloMenus
