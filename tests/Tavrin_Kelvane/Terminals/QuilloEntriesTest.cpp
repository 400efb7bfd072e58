// The terminal windows' entries for the outside multiplexer under "Оболочка": the
// new-terminal entry after "Новая вкладка" only while its client is installed, the
// submenu "Терминалы Quillo" before "Отсоединить" only while it has terminals, both
// following the model as it changes and handing their choices to the client's actions.

#include "HostFixture.hpp"
#include "QuilloSeams.hpp"

#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace QuilloEntriesTest {
namespace {

using HostFixture::Client;

QMenu* shellMenu(TerminalTabWindow& window) {
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == QStringLiteral("Оболочка")) return a->menu();
    return nullptr;
}

// The top-level titles of "Оболочка", dividers left out.
QStringList titles(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

QAction* titled(QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* inside = titled(*a->menu(), text)) return inside;
    }
    return nullptr;
}

TEST(QuilloEntries, FollowTheModelAndHandChoicesToTheClient) {
    QuilloModel model(quilloSeams(true));
    Client c(false, &model);
    std::vector<std::string> asked;
    c.terminals->openQuillo = [&](const QuilloTerminal& t, bool observe) { asked.push_back(t.address + (observe ? " observe" : "")); };
    c.terminals->startQuillo = [&](const std::optional<std::string>& agent) { asked.push_back("start " + agent.value_or("-")); };
    TerminalTabWindow window(false, *c.terminals);
    QMenu* shell = shellMenu(window);
    ASSERT_NE(shell, nullptr);

    // Installed, no terminals: the new entry right after "Новая вкладка", no list.
    QStringList now = titles(*shell);
    ASSERT_EQ(now.indexOf("Новый терминал quillo"), now.indexOf("Новая вкладка") + 1) << now.join(" | ").toStdString();
    EXPECT_FALSE(now.contains("Терминалы Quillo"));
    QAction* start = titled(*shell, "Новый терминал quillo");
    EXPECT_EQ(start->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T));
    start->trigger();

    QuilloTerminal t;
    t.address = "w1/a";
    t.agent = "claude";
    for (int round = 0; round < 2; ++round) {
        model.terminalsChanged({t});
        now = titles(*shell);
        EXPECT_EQ(now.count("Терминалы Quillo"), 1) << "rebuilt, never added twice";
        EXPECT_EQ(now.count("Новый терминал quillo"), 1);
        ASSERT_EQ(now.indexOf("Терминалы Quillo") + 1, now.indexOf("Отсоединить (сессии продолжат работать)"))
            << now.join(" | ").toStdString();
    }
    titled(*shell, "Открыть")->trigger();
    titled(*shell, "Только смотреть")->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"start -", "w1/a", "w1/a observe"}));

    model.terminalsChanged({});
    EXPECT_FALSE(titles(*shell).contains("Терминалы Quillo"));
    QThreadPool::globalInstance()->waitForDone();
}

TEST(QuilloEntries, WithoutTheClientOrWithoutTheModelNothingIsAdded) {
    QuilloModel missing(quilloSeams(false));
    missing.terminalsChanged({});
    Client c(false, &missing);
    TerminalTabWindow window(false, *c.terminals);
    EXPECT_FALSE(titles(*shellMenu(window)).contains("Новый терминал quillo"));

    Client bare(false);
    TerminalTabWindow plain(false, *bare.terminals);
    QStringList shell = titles(*shellMenu(plain));
    EXPECT_FALSE(shell.contains("Новый терминал quillo") || shell.contains("Терминалы Quillo"));
    // Without their actions set, the entries do nothing.
    QuilloTerminal t;
    t.address = "w1/a";
    t.agent = "claude";
    missing.terminalsChanged({t});
    QAction* open = titled(*shellMenu(window), "Открыть");
    ASSERT_NE(open, nullptr);
    open->trigger();
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace
}  // namespace QuilloEntriesTest
