// The multiplexer's menus and model offscreen: groups and shells, who may be ended, texts
// from outside shown as written, the confirmation and a failed end, an end outlived by its
// model, the agents reloaded when terminals appear; the terminal menu rendered in both
// appearances.

#include "Tavrin_Kelvane/Quillo/QuilloMenuTexts.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloMenus.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"

#include "RendersFolder.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TestFolder.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

namespace quilloMenusTest {
namespace {

namespace fs = std::filesystem;

QuilloTerminal terminal(const std::string& address, const std::string& agent, std::optional<std::string> state,
                        std::optional<bool> vantor = std::nullopt) {
    QuilloTerminal t;
    t.address = address;
    t.agent = agent;
    t.state = std::move(state);
    t.vantor = vantor;
    return t;
}

// The menu's entries as text, submenus indented under their title, disabled lines in [ ].
std::string outline(const QMenu& menu, const std::string& indent = "") {
    std::string text;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            text += indent + "---\n";
            continue;
        }
        const std::string title = action->text().toStdString();
        text += indent + (action->isEnabled() ? title : "[" + title + "]") + "\n";
        if (action->menu()) text += outline(*action->menu(), indent + "  ");
    }
    return text;
}

QAction* find(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
        if (action->menu())
            if (QAction* inside = find(*action->menu(), text)) return inside;
    }
    return nullptr;
}

// Runs the GUI thread's queue until `done` holds, for up to a minute.
bool settle(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThreadPool::globalInstance()->waitForDone(20);
    }
    return true;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class QuilloMenusTest : public ::testing::Test {
protected:
    QuilloMenusTest() {
        fs::create_directories(bin);
        fs::copy_file(FAKE_QC, bin / "qc");
        seams.client.home = home.path();
        seams.client.searchPath = "";
        seams.socket = home / "missing.sock";
        seams.confirm = [this](const QString& message, const QString& informative) {
            asked.push_back((message + " | " + informative).toStdString());
            return answerYes;
        };
        seams.alert = [this](const QString& message, const QString& informative) {
            alerts.push_back((message + " | " + informative).toStdString());
        };
    }
    std::size_t clientRuns(const std::string& argv) const {
        const std::string log = contentOf(bin / "qc.log");
        std::size_t n = 0;
        for (std::size_t at = log.find(argv); at != std::string::npos; at = log.find(argv, at + 1)) ++n;
        return n;
    }

    TestFolder home;
    fs::path bin = home / ".local/bin";
    QuilloModel::Seams seams;
    bool answerYes = false;
    std::vector<std::string> asked;
    std::vector<std::string> alerts;
};

TEST_F(QuilloMenusTest, TerminalsByWorkspaceWithShellsApartAndEndOnlyForOurs) {
    QuilloModel model(seams);
    QuilloTerminal named = terminal("w1/a", "claude", "blocked", true);
    named.name = "<b>x</b> & y";
    model.terminalsChanged({named, terminal("w2/b", "codex", "working"), terminal("w1/c", "-zsh", std::nullopt),
                            terminal("loose", "bash", std::nullopt, true), terminal("w1/d", "-zsh", "working")});
    QMenu menu;
    std::vector<std::string> opened;
    QuilloMenus::addTerminals(menu, model, [&](const QuilloTerminal& t, bool observe) {
        opened.push_back(t.address + (observe ? " observe" : ""));
    });
    EXPECT_EQ(outline(menu), "[quillo · w1]\n"
                             "claude <b>x</b> && y — waiting for you\n"
                             "  Открыть\n  Только смотреть\n  ---\n  Завершить…\n"
                             "-zsh d — working\n"
                             "  Открыть\n  Только смотреть\n"
                             "Оболочки (1)\n"
                             "  -zsh c\n    Открыть\n    Только смотреть\n"
                             "[quillo · w2]\n"
                             "codex b — working\n"
                             "  Открыть\n  Только смотреть\n"
                             "[quillo]\n"
                             "Оболочки (1)\n"
                             "  bash loose\n    Открыть\n    Только смотреть\n    ---\n    Завершить…\n");
    find(menu, "Только смотреть")->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"w1/a observe"});
}

TEST_F(QuilloMenusTest, TitlesAreCutToEightyCharacters) {
    QuilloTerminal t = terminal("w/1", "claude", std::nullopt);
    t.name = std::string(80 - 7, 'n');  // "claude " and 73 letters: 80
    EXPECT_EQ(QuilloMenuTexts::menuTitle(t, AppLanguage::en), "claude " + *t.name);
    t.name = std::string(81 - 7, 'n');
    EXPECT_EQ(QuilloMenuTexts::menuTitle(t, AppLanguage::en), "claude " + std::string(72, 'n') + "…");
    t.name = "api";
    t.state = "working";
    EXPECT_EQ(QuilloMenuTexts::menuTitle(t, AppLanguage::en), "claude api — working");
    t.name = "claude";
    t.state.reset();
    EXPECT_EQ(QuilloMenuTexts::menuTitle(t, AppLanguage::en), "claude") << "no name beside the same agent, no dash";
}

TEST_F(QuilloMenusTest, EndingAsksFirstAndTellsAFailure) {
    QuilloModel model(seams);
    const QuilloTerminal ours = terminal("w/1", "claude", "working", true);
    model.confirmKill(ours);
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0], "Завершить «claude 1» в quillo? | Программа в этом терминале будет остановлена.");
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(clientRuns("[kill]"), 0U) << "Отмена runs no qc";

    answerYes = true;
    std::ofstream(bin / "qc-kill.out") << "terminal is busy\n";
    std::ofstream(bin / "qc-kill.status") << "1";
    model.confirmKill(ours);
    ASSERT_TRUE(settle([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts, std::vector<std::string>{"quillo не завершил терминал | terminal is busy"});
    EXPECT_EQ(clientRuns("argv [kill][--json][w/1]"), 1U);
}

// The client is still ending the terminal when the model goes: its failure, coming back
// afterwards, finds no model and is told to nobody.
TEST_F(QuilloMenusTest, AModelGoneWhileAnEndRunsIsLeftAlone) {
    struct Gate {
        std::promise<void> started;
        std::promise<void> release;
    };
    auto gate = std::make_shared<Gate>();
    std::shared_future<void> released = gate->release.get_future().share();
    std::future<void> started = gate->started.get_future();
    seams.client.runner = [gate, released](const std::vector<std::string>& argv) {
        // Kept here: the seam itself may go with the model while the client runs.
        const std::shared_future<void> wait = released;
        if (!argv.empty() && argv.front() == "kill") {
            gate->started.set_value();
            wait.wait();
        }
        return QuilloSource::ClientRun{1, std::string("terminal is busy\n")};
    };
    answerYes = true;
    auto* model = new QuilloModel(seams);
    model->confirmKill(terminal("w/1", "claude", "working", true));
    ASSERT_EQ(started.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    delete model;
    gate->release.set_value();
    QThreadPool::globalInstance()->waitForDone();
    bool drained = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&drained] { drained = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(settle([&] { return drained; }));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(QuilloMenusTest, TheFirstTerminalsAfterNoneReloadTheAgentsOnce) {
    std::ofstream(bin / "qc-templates.out") << R"({"templates":[{"name":"a-x"},{"name":"a-y"},{"name":"b-z","description":"<i>B</i>"}]})";
    QuilloModel model(seams);
    EXPECT_TRUE(model.available());
    model.terminalsChanged({terminal("w/1", "claude", "working")});
    ASSERT_TRUE(settle([&] { return !model.agents().empty(); }));
    model.terminalsChanged({terminal("w/1", "claude", "blocked")});
    model.terminalsChanged({terminal("w/2", "claude", "blocked")});
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(clientRuns("[templates]"), 1U);
    model.terminalsChanged({});
    model.terminalsChanged({terminal("w/2", "claude", "blocked")});
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(clientRuns("[templates]"), 2U);

    QMenu menu;
    std::vector<std::string> started;
    QuilloMenus::addNew(menu, model, true, [&](const std::optional<std::string>& agent) { started.push_back(agent.value_or("-")); });
    EXPECT_EQ(outline(menu), "Новый терминал quillo\nАгент quillo\n  a\n    x\n    y\n  b-z\n");
    EXPECT_EQ(find(menu, "Новый терминал quillo")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T));
    QAction* loose = find(menu, "b-z");
    EXPECT_EQ(loose->toolTip().contains("&lt;i&gt;B&lt;/i&gt;"), true) << loose->toolTip().toStdString();
    loose->trigger();
    EXPECT_EQ(started, std::vector<std::string>{"b-z"});

    fs::remove(bin / "qc");
    QuilloModel without(seams);
    QMenu none;
    QuilloMenus::addNew(none, without, false, [](const std::optional<std::string>&) {});
    EXPECT_TRUE(none.actions().isEmpty());
}

TEST_F(QuilloMenusTest, RendersTheTerminalMenu) {
    QuilloModel model(seams);
    QuilloTerminal api = terminal("w1/api", "claude", "blocked", true);
    api.msg = "Allow editing main.cpp?";
    model.terminalsChanged({api, terminal("w1/web", "codex", "working"), terminal("w1/docs", "claude", "done"),
                            terminal("w2/ci", "gemini", "error"), terminal("w2/sh", "zsh", std::nullopt)});
    for (const bool dark : {false, true}) {
        QMenu menu;
        menu.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        QuilloMenus::addTerminals(menu, model, [](const QuilloTerminal&, bool) {});
        menu.ensurePolished();
        menu.adjustSize();
        TavrinDesign::CaptureOptions options = TavrinDesignTest::testCapture(menu);
        options.sideMargin = options.verticalMargin = 16;
        const QString file = rendersFolder() + (dark ? "/quillo-menu-dark.png" : "/quillo-menu-light.png");
        EXPECT_TRUE(TavrinDesign::OffscreenCapture::write(TavrinDesignTest::picture(menu, options), file.toStdString()))
            << file.toStdString();
    }
}

}  // namespace
}  // namespace quilloMenusTest
