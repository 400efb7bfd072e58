/*
 * Drives HelpWindowController through its public calls and looks at the window, the text browser
 * inside it and the addresses it hands to the desktop. The tests use either a small guide written
 * to disk, whose text can change between two shows, or the guide pages in the resources. Links
 * meant for the desktop land in a vector through the openExternally option, so no outside program
 * is started. The last test also saves pictures and checks the colour and side of what was drawn.
 */
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"
#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"

// The design tests' offscreen renders and palettes.
#include "TavrinDesign/PixelProbe.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "TavrinDesign/DesignTokens.hpp"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace helpWindowTest {
namespace {

// The window title is expected in Russian even when the guide's language is English: the language
// option picks the page, not this title.
const QString title = QString::fromUtf8("Инструкция Tavrin Kelvane");

// A guide on disk in English alone: a first page that links to a second page of the
// guide, to a web page and to a mail address.
class DiskGuide {
public:
    DiskGuide() {
        writePage("first");
        write("en/more.html", "<p>More of the guide</p>");
    }
    // Overwrites the first page with another word in its heading, so a test can tell from the
    // shown text which writing of the page the window has read.
    void writePage(const std::string& word) {
        write("en/guide.html", "<h1 id=\"top\">Guide " + word + "</h1><p><a href=\"more.html\">more</a> " +
                                   "<a href=\"https://example.org/news\">news</a> " +
                                   "<a href=\"mailto:owner@example.org\">mail</a></p>");
    }
    QString root() const { return QString::fromStdString(folder_.path().string()); }
    // A file address in the form the browser reports as its source, so the two can be compared
    // directly.
    QUrl page(const char* name) const { return QUrl::fromLocalFile(root() + "/en/" + name); }

private:
    // Has to return void, because a failed ASSERT leaves by a plain return. Such a failure ends
    // only this call: the constructor would still go on to its next page.
    void write(const std::string& name, const std::string& html) {
        // The first page goes into "en", which does not exist in a new folder; on later calls the
        // folder is there and this does nothing.
        std::filesystem::create_directories((folder_ / name).parent_path());
        ASSERT_TRUE(Files::writeAtomically(folder_ / name, html));
    }
    TestFolder folder_;
};

// The callback keeps a reference to `opened`, so the vector must outlive the controller. The tests
// declare it first for that reason.
HelpWindowController::Options optionsFor(const QString& root, AppLanguage language, std::vector<QUrl>& opened) {
    HelpWindowController::Options options;
    options.guideRoot = root;
    options.language = language;
    options.openExternally = [&opened](const QUrl& url) { opened.push_back(url); };
    return options;
}

// Clicks the link to `href` (as the page writes it) in the middle of its first character.
void clickLink(QTextBrowser& view, const QString& href) {
    // Looks through the text fragments block by block, since a link is a character format on a
    // fragment and not a widget that could be found by name.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Compares the address as written in the page, so a link within the guide is
            // "more.html" here and not its full file address.
            if (fragment.charFormat().anchorHref() != href) continue;
            QTextCursor cursor(view.document());
            cursor.setPosition(fragment.position());
            // The caret positions on both sides of the first character give its middle. With
            // carets centred at x 40 and x 48 the click lands at 44, inside the link and not on
            // its edge.
            const QRect before = view.cursorRect(cursor);
            cursor.setPosition(fragment.position() + 1);
            const QRect after = view.cursorRect(cursor);
            const QPointF point((before.center().x() + after.center().x()) / 2.0, before.center().y());
            const QPointF global = view.viewport()->mapToGlobal(point);
            // A link is followed on release, and only after a press on it, so both events are
            // sent. The press lists the left button as held; the release lists none, as the button
            // is up by then.
            QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            // cursorRect answers in the viewport's coordinates, so the events go to the viewport
            // and not to the view around it.
            QApplication::sendEvent(view.viewport(), &press);
            QApplication::sendEvent(view.viewport(), &release);
            // Following the link may have replaced the document, which would leave `block` and
            // `it` pointing into the old text, so the walk must stop here. If several links share
            // the address, the first is clicked.
            return;
        }
    }
    // Marks the test as failed without ending it; the checks after the call still run.
    ADD_FAILURE() << "no link to " << href.toStdString();
}

int windowsTitled(const QString& text) {
    int count = 0;
    // The list of top level widgets includes hidden ones, so a second window that was made and
    // then closed would be counted too.
    for (const QWidget* widget : QApplication::topLevelWidgets()) count += widget->windowTitle() == text ? 1 : 0;
    return count;
}

// The application's layout direction for one test, as it runs in Hebrew.
class LayoutDirection {
public:
    // The old direction is read in the initializer, before the body changes it. The destructor
    // puts it back even when a failed ASSERT leaves the test early.
    explicit LayoutDirection(Qt::LayoutDirection direction) : previous_(QGuiApplication::layoutDirection()) {
        QGuiApplication::setLayoutDirection(direction);
    }
    ~LayoutDirection() { QGuiApplication::setLayoutDirection(previous_); }
    // A copy would restore the direction a second time, possibly in the middle of another test's
    // use of it.
    LayoutDirection(const LayoutDirection&) = delete;
    LayoutDirection& operator=(const LayoutDirection&) = delete;

private:
    Qt::LayoutDirection previous_;
};

TEST(HelpWindow, OneWindowComesBackOnEveryShowWithThePageReadAgain) {
    DiskGuide guide;
    std::vector<QUrl> opened;
    HelpWindowController controller(optionsFor(guide.root(), AppLanguage::en, opened));
    // The window is made by the first show, not by the constructor.
    EXPECT_EQ(controller.window(), nullptr);

    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), title);
    // 820 × 860, or as much of it as the screen's free area holds with the frame.
    EXPECT_EQ(window->size(), sizeInsideRoom({820, 860}, unknownFrameEdges, window->screen()->availableGeometry())
                                  .expandedTo(window->minimumSize()));
    EXPECT_EQ(window->minimumSize(), QSize(480, 400));
    EXPECT_EQ(controller.view()->source(), guide.page("guide.html"));
    EXPECT_TRUE(controller.view()->toPlainText().contains("Guide first"));

    // Closing only hides; the next show brings back the same window at its last size
    // and shows the page as it is now.
    guide.writePage("second");
    window->close();
    EXPECT_FALSE(window->isVisible());
    // Stands in for the user's last size. Both sides are above the 480 × 400 minimum, so the size
    // is taken as given and can be told from the opening size.
    window->resize(600, 500);
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(600, 500));
    EXPECT_TRUE(controller.view()->toPlainText().contains("Guide second"));

    // Shown while open: read again as well, still one window.
    guide.writePage("third");
    controller.show();
    EXPECT_TRUE(controller.view()->toPlainText().contains("Guide third"));
    // A show that made a new window instead of using the old one would give 2 here.
    EXPECT_EQ(windowsTitled(title), 1);
    EXPECT_TRUE(opened.empty());
}

TEST(HelpWindow, GuideLinksOpenInTheWindowAndOthersGoToTheDesktop) {
    DiskGuide guide;
    std::vector<QUrl> opened;
    HelpWindowController controller(optionsFor(guide.root(), AppLanguage::en, opened));
    controller.show();
    QTextBrowser& view = *controller.view();

    // The outside links are clicked first because they leave the first page in place. The page
    // behind "more.html" holds no links, so after that click they could not be reached.
    clickLink(view, "https://example.org/news");
    clickLink(view, "mailto:owner@example.org");
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("https://example.org/news"), QUrl("mailto:owner@example.org")}));
    // An outside link must not move the browser: its source and its text are still those of the
    // first page.
    EXPECT_EQ(view.source(), guide.page("guide.html"));
    EXPECT_TRUE(view.toPlainText().contains("Guide first"));

    clickLink(view, "more.html");
    EXPECT_EQ(view.source(), guide.page("more.html"));
    EXPECT_EQ(view.toPlainText(), "More of the guide");
    // Still the two outside addresses: the guide link was not sent to the desktop as well.
    EXPECT_EQ(opened.size(), 2u);
}

TEST(HelpWindow, AnAnchorIsAddedToThePageWhenItMakesAnAddress) {
    DiskGuide guide;
    std::vector<QUrl> opened;
    HelpWindowController controller(optionsFor(guide.root(), AppLanguage::en, opened));
    // The first page names its heading "top", so the anchor has a place to lead to.
    controller.show(QStringLiteral("top"));
    EXPECT_EQ(controller.view()->source().fragment(), "top");
    // A percent sign must be followed by two hex digits, which "zz" is not, so no valid address
    // comes of it. The page is then shown without an anchor, and "top" from the show before is
    // gone too.
    controller.show(QStringLiteral("bad%zz"));
    EXPECT_EQ(controller.view()->source(), guide.page("guide.html"));
}

TEST(HelpWindow, TheResourcesHoldAGuidePageForEachLanguage) {
    struct Case {
        AppLanguage language;
        const char* page;
        const char* title;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {AppLanguage::en, "qrc:/Guide/en/guide.html", "Tavrin Kelvane guide", Qt::LeftToRight},
        {AppLanguage::ru, "qrc:/Guide/ru/guide.html", "Инструкция Tavrin Kelvane", Qt::LeftToRight},
        {AppLanguage::he, "qrc:/Guide/he/guide.html", "המדריך של Tavrin Kelvane", Qt::RightToLeft},
    };
    // The application's own layout direction is not changed here, so the Hebrew page has to bring
    // its direction itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::vector<QUrl> opened;
        HelpWindowController controller(optionsFor(HelpWindowController::resourceGuide, c.language, opened));
        controller.show();
        ASSERT_NE(controller.window(), nullptr);
        EXPECT_EQ(controller.view()->source(), QUrl(QString::fromUtf8(c.page)));
        EXPECT_EQ(controller.view()->documentTitle(), QString::fromUtf8(c.title));
        // Every paragraph runs in the language's direction, and every link within the page
        // leads to a place the page names.
        QSet<QString> places, targets;
        for (QTextBlock block = controller.view()->document()->begin(); block.isValid(); block = block.next()) {
            // Empty blocks have no letters to read in either direction and are left out.
            if (!block.text().isEmpty()) {
                EXPECT_EQ(block.textDirection(), c.direction) << block.text().toStdString();
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                for (const QString& name : format.anchorNames()) places.insert(name);
                // Drops the leading "#", so that "#top" is kept as "top" and can be matched with
                // the anchor names.
                if (format.anchorHref().startsWith(u'#')) targets.insert(format.anchorHref().mid(1));
            }
        }
        // Counts different targets: two links to the same place are one entry in the set. The
        // number is the same for each language, so a link lost in one translation shows up.
        EXPECT_EQ(targets.size(), 7);
        // Set difference: what remains are targets that the page does not name. Named places that
        // no link leads to are allowed.
        EXPECT_EQ(targets - places, QSet<QString>());
        EXPECT_TRUE(opened.empty());
    }
}

TEST(HelpWindow, WithoutAGuideEveryShowOpensTheOnlinePageAndMakesNoWindow) {
    TestFolder folder;
    // One root is a folder missing from the disk and the other a resource path, so both ways of
    // finding a guide are tried.
    for (const QString& root : {QString::fromStdString((folder / "missing").string()), QStringLiteral(":/NoGuide")}) {
        SCOPED_TRACE(root.toStdString());
        std::vector<QUrl> opened;
        HelpWindowController controller(optionsFor(root, AppLanguage::en, opened));
        controller.show();
        controller.show();
        // Two shows give two openings: the first failure does not silence the second show.
        EXPECT_EQ(opened, (std::vector<QUrl>{HelpWindowController::guideURL(), HelpWindowController::guideURL()}));
        EXPECT_EQ(controller.window(), nullptr);
    }
}

TEST(HelpWindow, TheOnlineAddressIsTheSettingWhenItIsAWholeAddress) {
    const QUrl fallback(QString::fromLatin1(HelpWindowController::defaultGuideURL));
    struct Case {
        std::optional<std::string> stored;
        QUrl expected;
    };
    // A path without a scheme, a scheme without a host and a host with a space in it all give the
    // fallback. A whole address is kept together with its fragment, here "#queue".
    const Case cases[] = {
        {std::nullopt, fallback},
        {std::string(), fallback},
        {std::string("guide/index.html"), fallback},
        {std::string("https://"), fallback},
        {std::string("https://exa mple.org/"), fallback},
        {std::string("https://example.org/guide#queue"), QUrl("https://example.org/guide#queue")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpWindowController::guideURLFrom(c.stored), c.expected) << c.stored.value_or("(none)");
    }
    // This run's settings hold none.
    EXPECT_EQ(HelpWindowController::guideURL(), fallback);
}

// Writes build/tests/renders/help-<light|dark>-<en|ru|he>.png, and checks in each that the
// links take the accent of the appearance and that the title sits on the reading side.
TEST(HelpWindow, RendersInBothAppearancesAndEveryLanguage) {
    using TavrinDesign::Appearance;
    const QDir folder(rendersFolder());
    // Creates the folder with its parents and also succeeds when it is already there from an
    // earlier run.
    ASSERT_TRUE(folder.mkpath("."));
    const auto accent = TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const AppLanguage language : {AppLanguage::en, AppLanguage::ru, AppLanguage::he}) {
            const std::string_view code = Language::rawValue(language);
            const QString name = QStringLiteral("help-%1-%2.png")
                                     .arg(TavrinDesignTest::nameOf(appearance),
                                          QString::fromLatin1(code.data(), qsizetype(code.size())));
            SCOPED_TRACE(name.toStdString());
            // Set before the controller is made, so the window is built in this direction. Being
            // declared first it is also destroyed last, after the window is gone.
            const LayoutDirection direction(language == AppLanguage::he ? Qt::RightToLeft : Qt::LeftToRight);
            std::vector<QUrl> opened;
            HelpWindowController controller(optionsFor(HelpWindowController::resourceGuide, language, opened));
            controller.show();
            QWidget& window = *controller.window();
            const QImage image = TavrinDesignTest::render(window, appearance, QSize(820, 860));
            ASSERT_TRUE(image.save(folder.filePath(name), "PNG"));

            // The accent is a token with a value for each appearance, so it is resolved for the
            // one being drawn before any pixels are compared.
            const QColor link = accent.resolved(appearance);
            bool linkInk = false;
            // A single pixel in the link colour is enough, so both loops end at the first match.
            for (int y = 0; y < image.height() && !linkInk; ++y) {
                for (int x = 0; x < image.width() && !linkInk; ++x)
                    linkInk = TavrinDesignTest::sameColour(image.pixelColor(x, y), link, 8);
            }
            EXPECT_TRUE(linkInk);

            // The title's line: its ink lies in the half of the page the language reads from.
            QTextBrowser& view = *controller.view();
            // Cuts the browser's page out of the window picture. The heading's rectangle is in
            // document coordinates, which agree with this cutout vertically as long as the page is
            // not scrolled, as after a fresh show.
            const QImage page =
                image.copy(QRect(view.viewport()->mapTo(&window, QPoint()), view.viewport()->size()));
            const QRectF heading = view.document()->documentLayout()->blockBoundingRect(view.document()->begin());
            const QColor base = view.palette().color(QPalette::Base);
            // Ink is what differs clearly from the page's base colour, searched only in the rows
            // of the first block, the title.
            const TavrinDesignTest::InkSpan ink = TavrinDesignTest::inkSpan(
                page, int(heading.top()), int(heading.bottom()),
                [&](QColor c) { return !TavrinDesignTest::sameColour(c, base, 60); });
            // Without ink there is no left or right edge to compare below.
            ASSERT_FALSE(ink.empty());
            if (language == AppLanguage::he) {
                // On a page 800 wide the middle is 400: the Hebrew title must start right of it,
                // and the others must end left of it. The whole title has to fit in its half.
                EXPECT_GT(ink.left, page.width() / 2);
            } else {
                EXPECT_LT(ink.right, page.width() / 2);
            }
        }
    }
}

}  // namespace
}  // namespace helpWindowTest
