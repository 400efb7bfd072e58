// The add-a-Mac panel: the clipboard's link, the refusals' texts, success, and its render
// with an error.

#include "EventLoop.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Macs/AddMacSheet.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace addMacSheetTest {
namespace {

// Drives the sheet through its own field and buttons against a real MyMacs list, with a temporary
// identity folder. The sheet reports through two callbacks: a paired Mac's id lands in added, and
// each request to close raises dismissed. Nothing here deletes the sheet on closing, so a test can
// go on using it after a success.
struct SheetScene : ::testing::Test {
    void SetUp() override {
        RemoteIdentity::setFolderOverride(top / "remote");
        UserDefaults::open(QueueGuardSettings::suite)->remove(MyMacs::key);
    }
    void TearDown() override {
        // The next test's macs member is built before its SetUp runs, so the stored list has to be
        // gone by now.
        UserDefaults::open(QueueGuardSettings::suite)->remove(MyMacs::key);
        RemoteIdentity::setFolderOverride(std::nullopt);
        // The clipboard outlives the test, and a link left there would fill the next sheet's
        // field.
        QApplication::clipboard()->clear();
    }
    // The field is filled when the sheet is built, so a test sets the clipboard before calling
    // this.
    std::unique_ptr<AddMacSheet> sheet() {
        return std::make_unique<AddMacSheet>(
            macs, [this](const std::string& id) { added.push_back(id); }, [this] { ++dismissed; });
    }
    static std::string link(const std::string& id) { return Remote::PairingInfo{id, "Mac Studio", std::string(32, 'z'), "CODE2345"}.link(); }

    TestFolder top;
    // No variable has a value here, so the real environment can't allow pairing with this Mac
    // itself.
    MyMacs macs{MyMacs::Options{{}, [](const char*) { return std::optional<std::string>(); }}};
    std::vector<std::string> added;
    int dismissed = 0;
};

TEST_F(SheetScene, TakesALinkFromTheClipboardAndNothingElse) {
    QApplication::clipboard()->setText(QString::fromStdString(link("peer-1")));
    EXPECT_EQ(sheet()->field()->text().toStdString(), link("peer-1"));
    QApplication::clipboard()->setText(QStringLiteral("https://example.org/pair"));
    auto other = sheet();
    EXPECT_TRUE(other->field()->text().isEmpty());
    EXPECT_FALSE(other->addButton()->isEnabled());
}

TEST_F(SheetScene, RefusalsStayInTheSheetAndSuccessClosesIt) {
    auto s = sheet();
    // Blanks are enough to enable the button; the refusal comes only from adding.
    s->field()->setText(QStringLiteral("   "));
    EXPECT_TRUE(s->addButton()->isEnabled());
    s->addButton()->click();
    EXPECT_EQ(s->error()->text(), AddMacSheet::notALinkText);
    EXPECT_FALSE(s->error()->isHidden());

    const QString own = QString::fromStdString(link(RemoteIdentity::macID()));
    s->field()->setText(own);
    s->addButton()->click();
    EXPECT_EQ(s->error()->text(), AddMacSheet::ownLinkText);
    EXPECT_EQ(s->field()->text(), own);  // the field stays as it was
    EXPECT_TRUE(macs.peers().empty());
    EXPECT_EQ(dismissed, 0);

    // A tab and a line break around the link don't stop it from being accepted.
    s->field()->setText(QString::fromStdString("\t" + link("peer-2") + "\n"));
    s->addButton()->click();
    EXPECT_EQ(added, std::vector<std::string>{"peer-2"});
    EXPECT_EQ(dismissed, 1);

    s->cancelButton()->click();
    // Cancelling asks to close once more but leaves the Mac just paired in the list.
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(macs.peers().size(), 1u);
}

TEST_F(SheetScene, RendersWithARefusal) {
    renderViewIn(QStringLiteral("add-mac-error"), {}, Qt::LeftToRight, AddMacSheet::width, [this](QWidget& frame) {
        auto* s = new AddMacSheet(macs, [](const std::string&) {}, [] {}, &frame);
        // The host is "peer" where a pairing link has "pair", so add() refuses it and the error is
        // drawn.
        s->field()->setText(QStringLiteral("tavrinvantor://peer?id=x"));
        s->add();
        return s;
    });
}

}  // namespace
}  // namespace addMacSheetTest
