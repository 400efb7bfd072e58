// The outside multiplexer's terminals in terminal windows, with the real session host and
// a stand-in client: opening one ends a stale copy and runs the client's attach command in
// a session titled after the terminal; starting one asks the client, then opens it; without
// a client nothing opens.

#include "HostFixture.hpp"

#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"

#include <QTemporaryDir>
#include <QThreadPool>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace QuilloTerminalsTest {
namespace {

namespace fs = std::filesystem;
using HostFixture::Client;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool settle(const std::function<bool()>& done) {
    return spinUntil([&] {
        QThreadPool::globalInstance()->waitForDone(20);
        return done();
    }, 60);
}

class QuilloTerminals : public HostFixture::WithHost {
protected:
    QuilloTerminals() {
        fs::copy_file(FAKE_QC, bin / "qc");
        seams.client.path = (bin / "qc").string();
        seams.socket = bin / "missing.sock";
    }
    QTemporaryDir scratch;
    fs::path bin = scratch.path().toStdString();
    QuilloModel::Seams seams;
};

QuilloTerminal terminalAt(const std::string& address) {
    QuilloTerminal t;
    t.address = address;
    t.agent = "claude";
    return t;
}

TEST_F(QuilloTerminals, OpeningEndsAStaleCopyAndAttachesInASessionNamedAfterTheTerminal) {
    QuilloModel model(seams);
    Client c(true, &model);
    std::ofstream(bin / "qc-attach.delay") << "60";  // the client stays attached
    // A copy an earlier run left behind, shown nowhere and held by no client.
    FakePane old;
    c.terminals->pending.push_back(&old);
    Term::TermMessage create = Term::controlMessage("create");
    create.title = "quillo w1/a";
    create.command = "sleep 1000";
    ASSERT_TRUE(c.terminals->connect());
    c.terminals->send(create);
    ASSERT_TRUE(spinUntil([&] { return old.session.has_value(); }));
    std::string stale = *old.session;
    c.terminals->close(old, true);
    ASSERT_EQ(listed(*c.terminals).size(), 1u);

    c.terminals->openQuillo(terminalAt("w1/a"), false);
    ASSERT_EQ(c.terminals->controllers().size(), 1u);
    std::string expected = "argv [attach][--history][" + std::to_string(QuilloSource::historyLines) + "][w1/a]";
    ASSERT_TRUE(settle([&] { return contentOf(bin / "qc.log").find(expected) != std::string::npos; }))
        << contentOf(bin / "qc.log");
    std::vector<Term::TermSessionInfo> now;
    ASSERT_TRUE(spinUntil([&] {
        now = listed(*c.terminals);
        return now.size() == 1u;
    })) << "the stale copy is ended";
    EXPECT_NE(now[0].id, stale);
    EXPECT_EQ(now[0].title, "quillo w1/a");
    EXPECT_EQ(now[0].clients, 1);

    // Opened twice: two windows, and the first copy stays while its pane shows it.
    c.terminals->openQuillo(terminalAt("w1/a"), true);
    ASSERT_TRUE(spinUntil([&] { return listed(*c.terminals).size() == 2u; }));
    EXPECT_TRUE(settle([&] { return contentOf(bin / "qc.log").find("[attach][--history][1000][--observe][w1/a]") != std::string::npos; }))
        << contentOf(bin / "qc.log");
}

TEST_F(QuilloTerminals, StartingAsksTheClientThenOpensTheNewTerminal) {
    QuilloModel model(seams);
    Client c(true, &model);
    std::vector<std::string> alerts;
    c.terminals->showAlert = [&](const QString& m, const QString& i) { alerts.push_back((m + " | " + i).toStdString()); };
    std::ofstream(bin / "qc-run.out") << R"({"address":"w2/b"})" << "\n";
    // The client stays attached, as a real one does: a session whose command ended at once
    // would close the new window again before the test looks.
    std::ofstream(bin / "qc-attach.delay") << "60";
    c.terminals->startQuillo(std::nullopt);
    ASSERT_TRUE(settle([&] { return !c.terminals->controllers().empty(); }));
    EXPECT_TRUE(settle([&] { return contentOf(bin / "qc.log").find("[attach][--history][1000][w2/b]") != std::string::npos; }))
        << contentOf(bin / "qc.log");
    EXPECT_TRUE(alerts.empty());

    // The multiplexer's own refusal is told.
    std::ofstream(bin / "qc-run.out", std::ios::trunc) << "invalid agent\n";
    std::ofstream(bin / "qc-run.status") << "1";
    c.terminals->startQuillo(std::string("nobody"));
    ASSERT_TRUE(settle([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts[0], "Терминал Quillo не запустился | invalid agent");
}

TEST_F(QuilloTerminals, WithoutAClientOpeningOpensNothingAndStartingSaysSo) {
    seams.client.path.reset();
    seams.client.home = bin / "nobody";
    seams.client.searchPath = "";
    QuilloModel model(seams);
    Client c(true, &model);
    std::vector<std::string> alerts;
    c.terminals->showAlert = [&](const QString& m, const QString& i) { alerts.push_back((m + " | " + i).toStdString()); };
    c.terminals->openQuillo(terminalAt("w1/a"), false);
    c.terminals->openQuillo(terminalAt("not an address"), false);
    EXPECT_TRUE(c.terminals->controllers().empty());
    c.terminals->startQuillo(std::nullopt);
    ASSERT_TRUE(settle([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts, std::vector<std::string>{"Терминал Quillo не запустился | qc не установлен на этом Mac."});
    EXPECT_TRUE(c.terminals->controllers().empty());
}

}  // namespace
}  // namespace QuilloTerminalsTest
