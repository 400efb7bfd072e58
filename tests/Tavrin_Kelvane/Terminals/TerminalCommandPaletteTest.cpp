// The terminal windows' command palette with the real session host: its commands and
// their order, which sessions and multiplexer entries it offers, search, running a command
// on the window it opened over with the use kept, closing without running, and its renders.

#include "HostFixture.hpp"
#include "QuilloSeams.hpp"
#include "Tavrin_Kelvane/ViewRender.hpp"

#include "Tavrin_Kelvane/Palette/PaletteView.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalCommandPalette.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include <QLineEdit>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace TerminalCommandPaletteTest {
namespace {

using HostFixture::Client;
using TerminalCommandPaletteTest = HostFixture::WithHost;

const std::vector<std::string> fixedIds{
    "newWindow", "newTab", "splitV", "splitH", "broadcast", "detach", "closePane", "closeWindow",
    "prevMark", "nextMark", "copyOutput", "clear", "keep", "rename", "pasteHistory", "bigger",
    "smaller", "actualSize", "schemes", "schemeReset", "hotkey", "settings", "secure"};

std::vector<std::string> ids(const std::vector<PaletteCommand>& commands) {
    std::vector<std::string> out;
    for (const PaletteCommand& c : commands) out.push_back(c.id);
    return out;
}

const PaletteCommand* withId(const std::vector<PaletteCommand>& commands, const std::string& id) {
    for (const PaletteCommand& c : commands)
        if (c.id == id) return &c;
    return nullptr;
}

// A session of the host, titled, made by `terminals` and left as `detach` says.
std::string session(Client& c, const std::optional<std::string>& title, bool detach, FakePane& pane) {
    c.terminals->pending.push_back(&pane);
    Term::TermMessage create = Term::controlMessage("create");
    create.cols = 80;
    create.rows = 24;
    create.title = title;
    c.terminals->send(create);
    EXPECT_TRUE(spinUntil([&] { return pane.session.has_value(); }));
    std::string id = pane.session.value_or("");
    if (detach) c.terminals->close(pane, true);
    return id;
}

TEST_F(TerminalCommandPaletteTest, OffersTheFixedCommandsThenProfilesDetachedSessionsMultiplexerAndSchemes) {
    QuilloModel model(quilloSeams(false));
    Client c(true, &model);
    ASSERT_TRUE(c.terminals->connect());
    FakePane detached, shown, quilloCopy;
    std::string plain = session(c, "build", true, detached);
    session(c, "shown", false, shown);
    session(c, "quillo w1/a", true, quilloCopy);
    listed(*c.terminals);

    QuilloTerminal t;
    t.address = "w1/a";
    t.agent = "claude";
    model.terminalsChanged({t});
    std::vector<PaletteCommand> list = c.terminals->commandPalette().commands();
    std::vector<std::string> expected = fixedIds;
    for (const TerminalProfile& p : c.profiles->profiles()) expected.push_back("profile:" + p.id);
    // Only the detached plain session; without the client no new-terminal entries, but the
    // terminal the multiplexer reports stays.
    expected.push_back("session:" + plain);
    expected.push_back("quillo:w1/a");
    for (const TerminalScheme& s : c.profiles->allSchemes()) expected.push_back("scheme:" + s.name);
    EXPECT_EQ(ids(list), expected);
    // The main window's palette offers the same session: no pane shows it.
    std::vector<std::string> unshown;
    for (const Term::TermSessionInfo& s : c.terminals->unshownSessions()) unshown.push_back(s.id);
    EXPECT_EQ(unshown, std::vector<std::string>{plain});

    struct Case {
        std::string id, title, detail;
    };
    const Case cases[] = {
        {"splitV", "Разделить по вертикали", "Ctrl+Shift+D"},
        {"splitH", "Разделить по горизонтали", "Ctrl+Shift+E"},
        {"closeWindow", "Закрыть окно", "Ctrl+Shift+Q"},
        {"prevMark", "Предыдущая команда", "Ctrl+Shift+↑"},
        {"schemes", "Все схемы…", "Ctrl+Alt+Shift+K"},
        {"keep", "Перезапускать команду, если завершится", ""},
        {"rename", "Переименовать сессию…", ""},
        {"session:" + plain, "Открыть сессию «build»", c.terminals->sessionInfo(plain)->cwd.value_or("")},
        {"scheme:Kelvane Dark", "Цветовая схема: Kelvane Dark", "тёмная"},
        {"scheme:Kelvane Light", "Цветовая схема: Kelvane Light", "светлая"},
    };
    for (const Case& k : cases) {
        const PaletteCommand* command = withId(list, k.id);
        ASSERT_NE(command, nullptr) << k.id;
        EXPECT_EQ(command->title, k.title);
        EXPECT_EQ(command->detail, k.detail) << k.id;
        EXPECT_EQ(command->keywords, "");
    }
    EXPECT_EQ(withId(list, "quillo:w1/a")->detail, "w1/a");

    // The paired Macs join after the terminal settings once the application can show them.
    int shownMacs = 0;
    c.terminals->showMyMacs = [&] { ++shownMacs; };
    list = c.terminals->commandPalette().commands();
    std::vector<std::string> withMacs = ids(list);
    auto settings = std::find(withMacs.begin(), withMacs.end(), "settings");
    ASSERT_NE(settings, withMacs.end());
    EXPECT_EQ(*std::next(settings), "myMacs");
    ASSERT_NE(withId(list, "myMacs"), nullptr);
    EXPECT_EQ(withId(list, "myMacs")->title, "Мои Mac…");
    withId(list, "myMacs")->run();
    EXPECT_EQ(shownMacs, 1);
    c.terminals->showMyMacs = nullptr;

    // With the client: the new terminal and one entry per agent, before the terminals.
    QuilloModel installed(quilloSeams(true));
    Client withClient(true, &installed);
    installed.refresh();
    ASSERT_TRUE(spinUntil([&] { return installed.available(); }));
    std::vector<std::string> quillo;
    for (const std::string& id : ids(withClient.terminals->commandPalette().commands()))
        if (id.starts_with("quillo")) quillo.push_back(id);
    ASSERT_FALSE(quillo.empty());
    EXPECT_EQ(quillo.front(), "quillo-new");
    EXPECT_EQ(quillo.size(), 1 + installed.agents().size());
}

TEST_F(TerminalCommandPaletteTest, RanksRunsOnItsWindowKeepsTheUseAndClosesWithoutRunning) {
    Client c;
    TerminalWindowController* window = c.terminals->openNewTerminalWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(spinUntil([&] { return window->paneViews().front()->session.has_value(); }));
    TerminalCommandPalette& palette = c.terminals->commandPalette();
    const Date now = Clock::fromSecondsSinceReference(800000000);
    palette.now = [now] { return now; };

    // Far more schemes than rows: 200 shown.
    std::vector<TerminalScheme> imported(300, TerminalProfiles::builtIn().front());
    for (std::size_t i = 0; i < imported.size(); ++i) imported[i].name = "Imported " + std::to_string(i);
    c.profiles->setImported(imported);
    palette.show();
    ASSERT_NE(palette.view(), nullptr);
    EXPECT_EQ(palette.view()->shownIds().size(), static_cast<std::size_t>(PaletteView::shownAtMost));
    palette.view()->field()->setText(QStringLiteral("разд"));
    std::vector<std::string> shown = palette.view()->shownIds();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 2), (std::vector<std::string>{"splitV", "splitH"}));
    palette.view()->field()->setText(QStringLiteral("новоё окно"));
    EXPECT_EQ(palette.view()->shownIds().front(), "newWindow") << "ё matches е";

    // Escape and a click elsewhere close it; nothing runs, nothing is counted.
    palette.view()->field()->setText(QStringLiteral("разд"));
    QTest::keyClick(palette.view()->field(), Qt::Key_Escape);
    EXPECT_EQ(palette.panel(), nullptr);
    palette.show();
    EXPECT_EQ(palette.view()->field()->text(), "") << "opened afresh";
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(palette.panel(), &deactivate);
    EXPECT_EQ(palette.panel(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->paneViews().size(), 1u);
    EXPECT_TRUE(palette.loadUsage().empty());

    palette.show();
    palette.view()->field()->setText(QStringLiteral("разд"));
    QTest::keyClick(palette.view()->field(), Qt::Key_Return);
    EXPECT_EQ(palette.panel(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return window->paneViews().size() == 2u; })) << "split the window it opened over";
    std::optional<DefaultsData> stored = c.terminals->frameDefaults().data(TerminalCommandPalette::usageKey);
    ASSERT_TRUE(stored);
    nlohmann::json usage = nlohmann::json::parse(stored->bytes);
    EXPECT_EQ(usage, nlohmann::json::parse(R"({"splitV":{"count":1,"last":800000000}})"));
}

TEST(TerminalCommandPaletteRender, ShowsRankedCommandsAndNothingFound) {
    Client c(false);
    for (const auto& [name, query] : {std::pair{"terminal-palette", ""}, std::pair{"terminal-palette-split", "разд"},
                                      std::pair{"terminal-palette-nothing", "qqqq"}}) {
        renderView(QString::fromUtf8(name), PaletteView::width, [&, query = query](QWidget& frame) -> QWidget* {
            PaletteView::Options o;
            o.commands = c.terminals->commandPalette().commands();
            o.prompt = QStringLiteral("Команда, схема, профиль…");
            auto* view = new PaletteView(std::move(o), &frame);
            view->field()->setText(QString::fromUtf8(query));
            return view;
        });
    }
}

}  // namespace
}  // namespace TerminalCommandPaletteTest
