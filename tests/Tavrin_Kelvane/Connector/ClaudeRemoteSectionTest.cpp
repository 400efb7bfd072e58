// The assistant connector section: its model, the sign-in with the browser's code as the
// gateway leaves it in the connector's files, the other party's texts shown literally,
// revoking that waits for the grants' lock off the GUI thread, the switch that shows the
// file's state and starts the host on a worker, the window and the name, the permissions,
// the call log from the action log's end, and the renders
// connector-pending-<light|dark>[-he].png.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/Access/AccessProbes.hpp"
#include "QueueLockHolder.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/Connector/ClaudeRemoteSection.hpp"
#include "Tavrin_Kelvane/Connector/ConnectorTexts.hpp"
#include "TermCore/Connector/ConnectorName.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

namespace claudeRemoteSectionTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using AccessProbes::modeOf;

// Takes the label's raw text, so markup in it is compared as typed. isVisibleTo() asks about
// visibility within `root`, which lets a collapsed part count as absent. Null means no such label,
// and tests use it for texts that must not show.
const QLabel* labelWith(const QWidget& root, const QString& part) {
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && label->text().contains(part)) return label;
    return nullptr;
}

TEST(ConnectorTexts, CodesAddressesTitlesAndPlainTexts) {
    // Only digits count: "12-34-5x6" gives 123456 and is complete, while "1234567" has seven
    // digits and is refused, not cut to six.
    const struct {
        const char* typed;
        bool complete;
    } codes[] = {{"12 34 56", true}, {"123456", true}, {"12345", false}, {"1234567", false}, {"12-34-5x6", true}, {"", false}};
    for (const auto& c : codes) EXPECT_EQ(ConnectorTexts::codeComplete(QString::fromUtf8(c.typed)), c.complete) << c.typed;
    EXPECT_EQ(ConnectorTexts::codeDigits("12 34 56"), "123456");

    // The id becomes a path segment of the relay's address as it stands. The host comes from
    // builtHost(), so the check holds for whatever host the build names.
    EXPECT_EQ(ConnectorTexts::connectorAddress("0a1b2c3d-4e5"),
              "https://" + Remote::VantorRelayURL::builtHost() + "/api/vantor-relay/v1/0a1b2c3d-4e5/mcp");
    EXPECT_EQ(ConnectorTexts::allowedTitle(2, true), "Что разрешено: папок: 2, команды вкл.");
    EXPECT_EQ(ConnectorTexts::allowedTitle(0, false), "Что разрешено: папок: 0, без команд");
    // Direction controls and zero-width characters go, but tags stay. The result is therefore
    // literal only in a label whose format is plain text.
    EXPECT_EQ(ConnectorTexts::plain("<b>x</b>\u202E\u2066y\u200B"), "<b>x</b>y");

    const ClaudeRemote::Approval approval{"A1", "Claude", "claude.ai", Clock::now()};
    // An outcome speaks for an approval only when the ids match and tries remain: A1 with 2 left
    // gives 2, while another id or 0 left gives nothing.
    EXPECT_EQ(ConnectorTexts::triesLeft(ClaudeRemote::Outcome{"A1", false, 2}, approval), 2);
    EXPECT_FALSE(ConnectorTexts::triesLeft(ClaudeRemote::Outcome{"other", false, 2}, approval));
    EXPECT_FALSE(ConnectorTexts::triesLeft(ClaudeRemote::Outcome{"A1", false, 0}, approval));
    // refused() takes no approval, so the id plays no part: a denial with 0 tries left is a
    // refusal, and an allowed outcome with 0 left is not.
    EXPECT_TRUE(ConnectorTexts::refused(ClaudeRemote::Outcome{"other", false, 0}));
    EXPECT_FALSE(ConnectorTexts::refused(ClaudeRemote::Outcome{"A1", true, 0}));
}

// A remote folder of the test's own with the connector switched on; the test writes the
// files the gateway would.
class ConnectorSection : public ::testing::Test {
protected:
    // The override has to come before saveSettings(), or the settings would be written to the
    // folder in use outside the test.
    void SetUp() override {
        RemoteIdentity::setFolderOverride(remote);
        ClaudeRemote::Settings on;
        on.enabled = true;
        ClaudeRemote::saveSettings(on);
    }
    // The override is not tied to the fixture object, so it must be lifted here or the next test
    // would inherit a folder that belonged to this one.
    void TearDown() override { RemoteIdentity::setFolderOverride(std::nullopt); }

    // The short tick makes the section reread the files soon after a test writes them. `peers` is
    // read at each call through `this`, and the sections are locals of the test bodies, so the
    // fixture outlives them.
    ClaudeRemoteSection::Options options() {
        ClaudeRemoteSection::Options o;
        o.tick = 50ms;
        o.peers = [this] { return peers; };
        return o;
    }
    // The id is fixed at A1, which is why outcomes meant for this approval must carry A1 too.
    // Grants made from it get their own id from addGrant().
    static ClaudeRemote::Approval approval(std::string client, std::string redirect) {
        return ClaudeRemote::Approval{"A1", std::move(client), std::move(redirect), RemoteIdentity::now()};
    }

    TestFolder top;
    // Initialised from `top`, so it must stay declared after it.
    fs::path remote = top / "remote";
    std::vector<Remote::MacPeer::Paired> peers;
};

TEST_F(ConnectorSection, ASignInTakesTheBrowsersCodeAsSixDigits) {
    ClaudeRemote::setPendingApproval(approval("Claude", "claude.ai"));
    ClaudeRemoteSection section(options());
    section.show();
    ASSERT_NE(section.codeField(), nullptr);
    EXPECT_NE(labelWith(section, "Подключается «Claude» (код уйдёт на claude.ai)"), nullptr);
    EXPECT_EQ(labelWith(section, "Это не "), nullptr);  // the service's own domain

    // Five digits and two spaces: the button waits for the sixth digit, and Return has to obey the
    // same rule, so no answer file may appear.
    QTest::keyClicks(section.codeField(), "12 34 5");
    EXPECT_FALSE(section.connectButton()->isEnabled());
    QTest::keyClick(section.codeField(), Qt::Key_Return);
    EXPECT_FALSE(fs::exists(remote / "claude-approval-answer.json"));
    QTest::keyClicks(section.codeField(), "6");
    EXPECT_TRUE(section.connectButton()->isEnabled());
    // Kept to compare by address: a refresh that rebuilt the field would lose the typed digits and
    // the cursor on each tick.
    QLineEdit* field = section.codeField();
    section.refresh();  // a tick keeps the field and what it holds
    EXPECT_EQ(section.codeField(), field);
    EXPECT_EQ(field->text(), "12 34 56");
    section.connectButton()->click();
    // The whole file is compared: the spaces typed into the field are gone from the code, and the
    // answer carries the approval's id.
    EXPECT_EQ(Files::read(remote / "claude-approval-answer.json").value_or(""), R"({"id":"A1","allow":true,"code":"123456"})");
    // The file holds the sign-in code, so only its owner may read or write it.
    EXPECT_EQ(modeOf(remote / "claude-approval-answer.json"), 0600u);
    EXPECT_TRUE(section.checking());
    EXPECT_NE(labelWith(section, "Проверяем код…"), nullptr);

    // The gateway's verdict: a wrong code, two tries left.
    ClaudeRemote::writeOutcome(ClaudeRemote::Outcome{"A1", false, 2});
    // The verdict reaches the section through a file, so the event loop has to run until a tick
    // has read it.
    ASSERT_TRUE(pumpUntil([&] { return !section.checking(); }));
    EXPECT_NE(labelWith(section, "Код не тот. Осталось попыток: 2"), nullptr);
    // The field is asked for anew because the pointer taken earlier need not outlive the change
    // from checking back to entry.
    ASSERT_NE(section.codeField(), nullptr);
    EXPECT_TRUE(section.codeField()->text().isEmpty());

    // Accepted: a grant, the approval and the window gone.
    ClaudeRemote::addGrant("G1", approval("Claude", "claude.ai"));
    ClaudeRemote::setPendingApproval(std::nullopt);
    ClaudeRemote::writeOutcome(ClaudeRemote::Outcome{"A1", true, 2});
    // There is one revoke button for each grant, so a single button shows that the new grant has
    // been read.
    ASSERT_TRUE(pumpUntil([&] { return section.revokeButtons().size() == 1; }));
    EXPECT_EQ(section.codeField(), nullptr);
    ASSERT_NE(section.openButton(), nullptr);
    // With a grant present the button offers one more connection; without grants it has the
    // wording checked in the switching-off test.
    EXPECT_EQ(section.openButton()->text(), "Подключить ещё…");
    EXPECT_NE(labelWith(section, "подключён, вызовов ещё не было"), nullptr);

    // The same id comes again, although the test has not removed the accepted outcome for A1: the
    // new approval must still be offered.
    ClaudeRemote::setPendingApproval(approval("Claude", "claude.ai"));
    ASSERT_TRUE(pumpUntil([&] { return section.denyButton() != nullptr; }));
    section.denyButton()->click();
    // The test has not removed the earlier answer, so the refusal must replace it whole, with an
    // empty code.
    EXPECT_EQ(Files::read(remote / "claude-approval-answer.json").value_or(""), R"({"id":"A1","allow":false,"code":""})");
    // The section itself takes the approval down; nothing here plays the gateway between the click
    // and this check.
    EXPECT_FALSE(fs::exists(remote / "claude-approval.json"));
    EXPECT_FALSE(section.pending());
}

TEST_F(ConnectorSection, TheOtherPartysTextsShowLiterally) {
    ClaudeRemote::setPendingApproval(approval("<b>x</b>\u202E", "evil.example:8443\u2067"));
    ClaudeRemote::addGrant("G1", approval("<i>tool</i>\u202Egnp.exe", "laptop.local"));
    ClaudeRemoteSection section(options());
    section.show();
    const QLabel* line = labelWith(section, "Подключается");
    ASSERT_NE(line, nullptr);
    // Equality, not a search: the direction control after the tag and the one after the port must
    // be gone, with the tags left in place.
    EXPECT_EQ(line->text(), "Подключается «<b>x</b>» (код уйдёт на evil.example:8443)");
    // text() returns the same string whether or not the label renders markup. With Qt's automatic
    // format the tags could take effect, so the format is checked separately.
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_NE(labelWith(section, "Это не claude.ai и не этот компьютер. Подключайте, только если начали это вы."), nullptr);
    const QLabel* grant = labelWith(section, "<i>tool</i>");
    ASSERT_NE(grant, nullptr);
    EXPECT_EQ(grant->text(), "<i>tool</i>gnp.exe");
    EXPECT_EQ(grant->textFormat(), Qt::PlainText);
    // Covers the other texts the section shows as well, in case one of them repeats the client's
    // name without passing it through the filter.
    for (const QString& text : AccessProbes::shownTexts(section)) EXPECT_FALSE(text.contains(QChar(0x202E))) << text.toStdString();
}

// The session host may hold the grants' lock: the revocation waits for it on a worker
// and the section keeps turning.
TEST_F(ConnectorSection, RevokingWaitsForTheGrantsLockOffTheGuiThread) {
    ClaudeRemote::addGrant("G1", approval("Claude", "claude.ai"));
    ClaudeRemote::addGrant("G2", approval("Claude Code", "localhost:3000"));
    ClaudeRemoteSection section(options());
    section.show();
    ASSERT_EQ(section.revokeButtons().size(), 2u);
    // Another process holds the lock, for 600 seconds. That is far beyond the 5000 ms allowed to
    // the click below, so a click that waited for the lock would fail the check.
    QueueLockHolder gateway(remote / "claude-grants.lock", 600);
    ASSERT_GT(gateway.pid(), 0);

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    section.revokeButtons()[0]->click();
    EXPECT_LT(clock.elapsed(), 5000);  // the click does not wait for the lock, held for ten minutes
    EXPECT_EQ(section.revoking(), 1);
    // More than 20 ticks of 10 ms mean the GUI loop ran for about 0.2 s while the revocation was
    // still waiting.
    EXPECT_TRUE(pumpUntil([&] { return ticks > 20; }));
    EXPECT_EQ(ClaudeRemote::loadGrants().size(), 2u);  // still waiting

    gateway.letGo();
    // Both conditions are needed: the worker has to be done, and the list has to be rebuilt from
    // the grants file.
    ASSERT_TRUE(pumpUntil([&] { return section.revoking() == 0 && section.revokeButtons().size() == 1; }));
    ASSERT_EQ(ClaudeRemote::loadGrants().size(), 1u);
    // The first button belonged to G1, so the buttons follow the order of the grants and only the
    // chosen grant is removed.
    EXPECT_EQ(ClaudeRemote::loadGrants()[0].id, "G2");
}

TEST_F(ConnectorSection, SwitchingOffEndsTheWindowTheSignInAndTheOutcome) {
    // The end lies five minutes ahead, so the file's absence later comes from the switch and not
    // from the window running out.
    ClaudeRemote::setConnectWindowEnd(RemoteIdentity::now() + 300s);
    ClaudeRemote::setPendingApproval(approval("Claude", "claude.ai"));
    ClaudeRemote::writeOutcome(ClaudeRemote::Outcome{"A1", false, 2});
    ClaudeRemoteSection section(options());
    section.show();
    EXPECT_TRUE(section.enabledSwitch()->isChecked());
    // The checks follow without pumping the event loop: the settings, the hidden body and the
    // three removed files must be in place when the click returns.
    section.enabledSwitch()->click();
    EXPECT_FALSE(ClaudeRemote::loadSettings().enabled);
    EXPECT_FALSE(section.body()->isVisibleTo(&section));
    for (const char* file : {"claude-connect.json", "claude-approval.json", "claude-outcome.json"})
        EXPECT_FALSE(fs::exists(remote / file)) << file;

    // Switching on completes through the event loop, hence the wait. The window and the sign-in
    // must not come back with it: the button offers a first connection.
    section.enabledSwitch()->click();
    ASSERT_TRUE(pumpUntil([&] { return section.openButton() != nullptr; }));
    EXPECT_EQ(section.openButton()->text(), "Подключить Claude…");
    EXPECT_EQ(section.openButton()->toolTip(), "Открывает подключение на 10 минут: только тогда этот Mac принимает новый вход.");
}

// A folder stands where the settings file goes: no write takes, and the switch shows so.
TEST_F(ConnectorSection, AFailedWriteShowsTheSettingsTheFileHolds) {
    // SetUp() has already written this file, and a directory cannot be created while it is there.
    fs::remove(remote / "claude-remote.json");
    fs::create_directory(remote / "claude-remote.json");
    ClaudeRemoteSection section(options());
    EXPECT_FALSE(section.enabledSwitch()->isChecked());
    section.enabledSwitch()->click();
    // A check box flips itself on a click before its handlers run, so the section has to put it
    // back from what the file holds.
    EXPECT_FALSE(section.enabledSwitch()->isChecked());
    EXPECT_FALSE(section.body()->isVisibleTo(&section));
    EXPECT_FALSE(section.settings().enabled);
}

// A host that never comes is waited for on a worker: a 10-ms timer on the GUI thread
// keeps its pace throughout.
TEST_F(ConnectorSection, TheHostStartDoesNotHoldUpTheWindow) {
    // SetUp() left the connector on; it must be off here so that the click below switches it on
    // and starts the host.
    ClaudeRemote::saveSettings({});
    const fs::path tool = top / "tavvan";
    ASSERT_TRUE(Files::writeAtomically(tool, "#!/bin/sh\nsleep 4\n", 0700));
    ClaudeRemoteSection::Options o = options();
    o.tool = tool;
    o.socket = (top / "nobody.sock").string();
    o.startTimeout = 4.0;
    ClaudeRemoteSection section(o);
    section.show();
    AccessProbes::Pace pace;
    pace.start();
    section.enabledSwitch()->click();
    // Set before the click returns; otherwise the wait below could end at once, before the start
    // had begun.
    EXPECT_TRUE(section.starting());
    ASSERT_TRUE(pumpUntil([&] { return !section.starting(); }));
    // Shows that the 4-second timeout was really waited for. A start that gave up early would make
    // the pace check below prove nothing.
    EXPECT_GE(pace.elapsed(), 3500);
    // Blocked, the timer would have waited the whole start; a busy machine makes it late by far less.
    EXPECT_LT(pace.worst(), 1000);
}

TEST_F(ConnectorSection, TheWindowTheNameAndTheCopies) {
    // Differs from the name typed below in case, in brackets and by the word "Mac", yet both must
    // count as the same name.
    peers = {Remote::MacPeer::Paired{"m-1", "Office Mac mini (2)", std::string(32, 'o')}};
    ClaudeRemoteSection section(options());
    section.show();
    ASSERT_NE(section.openButton(), nullptr);
    section.openButton()->click();
    ASSERT_NE(section.cancelButton(), nullptr);
    EXPECT_TRUE(ClaudeRemote::connectWindowEnd().has_value());
    EXPECT_NE(labelWith(section, "Ждём подключения до "), nullptr);

    ASSERT_NE(section.nameField(), nullptr);
    // Typing inserts at the cursor, so the present name is selected first to be replaced.
    section.nameField()->selectAll();
    QTest::keyClicks(section.nameField(), "office mini 2");
    // The full name follows the typing, before anything is stored.
    EXPECT_EQ(section.connectorName()->text(), "Kelvane office mini 2");
    ASSERT_TRUE(section.twinWarning()->isVisibleTo(&section));
    EXPECT_EQ(section.twinWarning()->text(), "Так же называется «Office Mac mini (2)»: Claude их не различит.");

    section.nameField()->selectAll();
    QTest::keyClicks(section.nameField(), " [Studio] desk ");
    // Copying applies the name first.
    section.copyButton("address")->click();
    // The stored form is tidied: the brackets and the outer spaces of " [Studio] desk " are
    // dropped, and the field then shows the same text.
    EXPECT_EQ(ClaudeRemote::loadSettings().name, "Studio desk");
    EXPECT_EQ(section.nameField()->text(), "Studio desk");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ConnectorTexts::connectorAddress(RemoteIdentity::macID()));
    // Only the button just used changes its caption; the other one still offers to copy.
    EXPECT_EQ(section.copyButton("address")->text(), "Скопировано");
    EXPECT_EQ(section.copyButton("name")->text(), "Скопировать");
    section.copyButton("name")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Kelvane Studio desk");
    EXPECT_FALSE(section.twinWarning()->isVisibleTo(&section));

    // The default name, and an emptied field, store no name.
    section.nameField()->clear();
    // Return applies the field, as copying does.
    QTest::keyClick(section.nameField(), Qt::Key_Return);
    // With no name stored, the field falls back to the device's own name in tidied form, as the
    // next check shows.
    EXPECT_FALSE(ClaudeRemote::loadSettings().name.has_value());
    EXPECT_EQ(section.nameField()->text().toStdString(), ClaudeRemote::tidyMacName(RemoteIdentity::deviceName()));

    section.cancelButton()->click();
    EXPECT_FALSE(fs::exists(remote / "claude-connect.json"));
    EXPECT_NE(section.openButton(), nullptr);
}

TEST_F(ConnectorSection, ThePermissions) {
    // One entry for each expected click on the add button: the chooser below removes the entry it
    // returns, so a third click would need a third entry.
    std::vector<std::string> chosen{(top / "work").string(), (top / "work").string()};
    ClaudeRemoteSection::Options o = options();
    o.chooseFolder = [&]() -> std::optional<std::string> {
        std::string folder = chosen.front();
        chosen.erase(chosen.begin());
        return folder;
    };
    ClaudeRemote::Settings settings = ClaudeRemote::loadSettings();
    // The list is emptied explicitly, so the header's 0 does not depend on what the settings hold
    // when no list has been chosen.
    settings.folders = std::vector<std::string>{};
    ClaudeRemote::saveSettings(settings);
    ClaudeRemoteSection section(o);
    section.show();
    EXPECT_EQ(section.allowedHeader()->text(), "Что разрешено: папок: 0, без команд");
    // The boxes exist only while the list is expanded, so their accessors return null before the
    // header is clicked.
    EXPECT_EQ(section.writeFilesBox(), nullptr);  // collapsed
    section.allowedHeader()->click();
    ASSERT_NE(section.addFolderButton(), nullptr);
    // Owner sessions depend on commands, which are still off.
    EXPECT_FALSE(section.ownerSessionsBox()->isEnabled());

    section.addFolderButton()->click();
    section.addFolderButton()->click();  // the same folder again
    // Adding a folder that is already listed leaves a single entry, and the header counts 1.
    EXPECT_EQ(ClaudeRemote::loadSettings().folders, std::vector<std::string>{(top / "work").string()});
    EXPECT_EQ(section.allowedHeader()->text(), "Что разрешено: папок: 1, без команд");

    section.commandsBox()->click();
    EXPECT_TRUE(ClaudeRemote::loadSettings().commands);
    EXPECT_TRUE(section.ownerSessionsBox()->isEnabled());
    section.ownerSessionsBox()->click();
    // Switching commands off disables the dependent box but must not erase its stored choice.
    section.commandsBox()->click();
    EXPECT_FALSE(section.ownerSessionsBox()->isEnabled());
    EXPECT_TRUE(ClaudeRemote::loadSettings().ownerSessions);  // kept while disabled
    section.writeFilesBox()->click();
    EXPECT_TRUE(ClaudeRemote::loadSettings().writeFiles);

    ASSERT_EQ(section.removeFolderButtons().size(), 1u);
    section.removeFolderButtons()[0]->click();
    EXPECT_EQ(ClaudeRemote::loadSettings().folders, std::vector<std::string>{});
}

// The folder dialog of "Добавить папку…" speaks the application's language: no toolkit text
// in English on its labels and buttons; "Отмена" changes nothing, "ОК" adds the folder.
TEST_F(ConnectorSection, TheFolderDialogHasTheApplicationsTexts) {
    // The dialog is sent to this folder and accepts it, so it must exist on disk.
    ASSERT_TRUE(Files::createDirectories(top / "work"));
    ASSERT_TRUE(Files::createDirectories(QDir::homePath().toStdString()));  // where the dialog opens
    ClaudeRemote::Settings settings = ClaudeRemote::loadSettings();
    settings.folders = std::vector<std::string>{};
    ClaudeRemote::saveSettings(settings);
    ClaudeRemoteSection section(options());
    section.show();
    section.allowedHeader()->click();
    ASSERT_NE(section.addFolderButton(), nullptr);

    // Answers the dialog once it is up: takes down the texts it shows and goes to `folder`,
    // then presses the button whose text is `answer`; a dialog still up after that is
    // cancelled, so the test goes on whatever the dialog does.
    QStringList shown;
    const auto answerWith = [&](const QString& answer, const fs::path& folder) {
        // Counts ticks with the dialog up. The first records the texts and changes folder (0 to
        // 1), the second presses the button (1 to 2), and from the third on the dialog is only
        // cancelled.
        int step = 0;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            // The cast gives null when there is no modal widget or it is not Qt's own file dialog;
            // such ticks pass without advancing the step.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            if (step++ == 0) {
                // The list is shared by both calls, so the texts of the earlier dialog are dropped
                // first.
                shown.clear();
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    if (label->isVisibleTo(dialog) && !label->text().isEmpty()) shown << label->text();
                for (const QComboBox* box : dialog->findChildren<QComboBox*>())
                    if (box->isVisibleTo(dialog))
                        for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
                for (const QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->isVisibleTo(dialog)) shown << button->text();
                // The button is left to the next tick, 20 ms later, which gives the dialog a turn
                // of the event loop to take the new folder.
                dialog->setDirectory(QString::fromStdString(folder.string()));
                return;
            }
            // The return after the click matters: without it the loop would go on and reject()
            // would follow an accepted dialog. When no button matches, the dialog is cancelled on
            // this same tick.
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (step == 2 && button->isVisibleTo(dialog) && button->text() == answer) return button->click();
            dialog->reject();
        });
        // Has to start before the click below, which does not return until the dialog closes; the
        // timer fires inside the dialog's own event loop.
        answering.start(20);
        section.addFolderButton()->click();
    };

    answerWith("Отмена", top / "work");
    EXPECT_EQ(ClaudeRemote::loadSettings().folders, std::vector<std::string>{});
    // contains() compares whole strings, so the captions are listed both with and without the
    // mnemonic's ampersand.
    for (const char* english : {"Look in:", "Directory:", "Files of type:", "Directories", "Choose", "Cancel", "&Choose", "&Cancel"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(english))) << english << " in " << shown.join(" | ").toStdString();
    // Also proves that texts were collected at all; with an empty list the loop above would pass
    // unnoticed.
    EXPECT_TRUE(shown.contains("Отмена")) << shown.join(" | ").toStdString();
    answerWith("ОК", top / "work");
    EXPECT_EQ(ClaudeRemote::loadSettings().folders, std::vector<std::string>{(top / "work").string()});
}

// Only the assistant's entries among the log's last 200, newest first, at most 20.
TEST_F(ConnectorSection, TheCallLogComesFromTheActionLogsEnd) {
    ClaudeRemoteSection section(options());
    section.show();
    EXPECT_EQ(section.callsHeader(), nullptr);
    // An hour back leaves room for one entry a second: the 278 written here end well before the
    // present.
    const Date start = Clock::now() - 1h;
    // Runs on across the calls of log(), so each entry's number is also its place in the log.
    int n = 0;
    const auto log = [&](const char* actor, int count) {
        for (int i = 0; i < count; ++i, ++n)
            VantorStore::log({start + std::chrono::seconds(n), actor, "remote_read", 0, "read_file " + std::to_string(n), ""});
    };
    // Entries 0 to 49 are the assistant's, 50 to 244 are not, and 245 to 247 are again. The last
    // 200 are 48 to 247, which leaves 48, 49, 245, 246 and 247: five calls.
    log("claude", 50);
    log("vantor", 195);
    log("claude", 3);
    ASSERT_TRUE(pumpUntil([&] { return section.callsHeader() != nullptr; }));
    EXPECT_EQ(section.callsHeader()->text(), "Последние вызовы (5)");
    EXPECT_EQ(section.calls().front().name, "read_file 247");
    // Adds 248 to 277. The last 200 now hold 33 of the assistant's entries, 245 to 277, and the
    // limit keeps the newest 20, from 258 on.
    log("claude", 30);
    ASSERT_TRUE(pumpUntil([&] { return section.calls().size() == 20; }));
    EXPECT_EQ(section.calls().front().name, "read_file 277");
    // The entries get their labels only once the header has been clicked open.
    section.callsHeader()->click();
    EXPECT_NE(labelWith(section, "read_file 277"), nullptr);
}

// Puts the section in its fullest state: an older grant beside a pending sign-in with one wrong
// code behind it. The outcome must carry the approval's id, A2, or the tries left would not show.
void writePendingFixture() {
    ClaudeRemote::addGrant("G1", ClaudeRemote::Approval{"G1", "Claude", "claude.ai", RemoteIdentity::now() - 48h});
    ClaudeRemote::setPendingApproval(ClaudeRemote::Approval{"A2", "Claude Code", "192.168.1.20:33418", RemoteIdentity::now()});
    ClaudeRemote::writeOutcome(ClaudeRemote::Outcome{"A2", false, 2});
}

TEST_F(ConnectorSection, RendersThePendingSignIn) {
    writePendingFixture();
    // The frame becomes the section's parent and so deletes it; each render gets a new section
    // that reads the same files.
    const auto make = [this](QWidget& frame) -> QWidget* { return new ClaudeRemoteSection(options(), &frame); };
    renderViewIn("connector-pending", "", Qt::LeftToRight, 448, make);
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it is put back after the Hebrew render for the tests that follow.
    const QLocale before;
    QLocale::setDefault(TavrinDesignTest::hebrew());
    renderViewIn("connector-pending", "-he", Qt::RightToLeft, 448, make);
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace claudeRemoteSectionTest
