// The terminal section: which host sessions it lists as running in the background, how a
// kept command and a foreground program show, its text when there are none, and that
// coming on screen without a running host starts none.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/Terminals/FakePane.hpp"
#include "Tavrin_Kelvane/WidgetInput.hpp"

#include "RemoteCore/HostProtocol/TermFrame.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalHubView.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace terminalHubTest {
namespace {

Term::TermSessionInfo session(std::string id, std::string title) {
    Term::TermSessionInfo s;
    s.id = std::move(id);
    s.title = std::move(title);
    return s;
}

void listed(Terminals& terminals, std::vector<Term::TermSessionInfo> sessions) {
    Term::TermMessage m = Term::controlMessage("sessions");
    m.sessions = std::move(sessions);
    terminals.handle(Term::TermFrame::control(m));
}

// "Новый терминал" is prominent but not a default button: Return opens no terminal.
TEST(TerminalHub, ReturnOpensNoTerminal) {
    TerminalHubView hub(nullptr, QuilloModel::shared());
    ASSERT_TRUE(hub.newButton());
    EXPECT_EQ(clicksByReturn(&hub, hub.newButton()), 0);
    EXPECT_FALSE(hub.newButton()->isDefault());
}

// "Настройки терминала…" is drawn as a link.
TEST(TerminalHub, TheSettingsButtonIsALink) {
    TerminalHubView hub(nullptr, QuilloModel::shared());
    const QPushButton* settings = nullptr;
    for (const QPushButton* button : hub.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Настройки терминала…")) settings = button;
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(qobject_cast<const LinkButton*>(settings), nullptr);
}

TEST(TerminalHub, ListsOnlyTheSessionsNoWindowShowsAndNoMultiplexerTerminalIs) {
    TerminalServices services(std::nullopt);
    Terminals& terminals = services.terminals();
    TerminalHubView hub(&services, QuilloModel::shared());
    hub.show();
    // No host runs: coming on screen starts none and the list stays empty.
    EXPECT_FALSE(terminals.connected());
    EXPECT_TRUE(hub.backgroundRows().isEmpty());
    ASSERT_NE(hub.emptyLine(), nullptr);
    EXPECT_EQ(hub.emptyLine()->text().toStdString(), TerminalHubView::emptyText);

    FakePane shown;
    terminals.views["shown"] = {&shown};
    Term::TermSessionInfo kept = session("kept", "build");
    kept.keep = "make watch";
    kept.foreground = "make";
    listed(terminals, {session("shown", "zsh"), session("quillo", "quillo main/agent-1"), kept, session("plain", "zsh")});
    pumpQueued();
    EXPECT_EQ(hub.backgroundRows(), (QStringList{"build — make", "zsh"}));
    EXPECT_EQ(hub.emptyLine(), nullptr);
    ASSERT_EQ(hub.openButtons().size(), 2u);
    EXPECT_EQ(hub.openButtons()[0]->text(), "Открыть");
    QStringList tips;
    for (const QLabel* label : hub.findChildren<QLabel*>())
        if (!label->toolTip().isEmpty()) tips << label->toolTip();
    EXPECT_EQ(tips, QStringList{"Команда запускается снова, когда завершится"});
    // Each row's symbol is drawn: the kept command's turning arrow as well as the terminal.
    int symbols = 0;
    for (const QLabel* label : hub.findChildren<QLabel*>()) {
        if (label->pixmap().isNull()) continue;
        ++symbols;
        const QImage image = label->pixmap().toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, image.width() * image.height() / 10) << label->toolTip().toStdString();
    }
    EXPECT_EQ(symbols, 2);

    // The window that showed a session goes: it is listed again.
    terminals.views["shown"].clear();
    listed(terminals, terminals.sessions());
    pumpQueued();
    EXPECT_EQ(hub.backgroundRows(), (QStringList{"zsh", "build — make", "zsh"}));
    // Without the multiplexer's client nor its terminals: no menu, no second group.
    if (!QuilloModel::shared().available() && QuilloModel::shared().terminals().empty()) {
        EXPECT_FALSE(hub.quilloMenu()->isVisibleTo(&hub));
        EXPECT_EQ(hub.quilloGroup(), nullptr);
    }
    terminals.views.clear();
}

}  // namespace
}  // namespace terminalHubTest
