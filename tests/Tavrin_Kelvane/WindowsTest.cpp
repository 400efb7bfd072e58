/*
 * Checks window sizing, the force-quit question and the explanation popup by acting on real
 * widgets with clicks and key presses. The fitter test goes through one sequence on a single
 * fitter, because each fit is judged against the size the last one left. The alert tests run its
 * modal loop and answer it from a timer queued beforehand, then read the verdict. Another test
 * saves the alert as a picture in both appearances.
 */
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "EventLoop.hpp"
#include "WidgetInput.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Windows/ForceQuitAlert.hpp"
#include "Tavrin_Kelvane/Windows/HowItWorks.hpp"
#include "Tavrin_Kelvane/Windows/WindowFitter.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace windowsTest {
namespace {

TEST(WindowFitter, HeightIsHeldToTheScreen) {
    struct Case {
        QSize needed;
        std::optional<int> screen;
        QSize fitted;
    };
    // Height is held to the screen's less 60: 800 gives 740, while 1200 would allow 1140 and
    // leaves 900 alone. Without a screen the result is the same as for 800. Width is never cut, as
    // 2000 shows.
    for (const Case& c : {Case{{400, 900}, 800, {400, 740}}, Case{{400, 900}, std::nullopt, {400, 740}},
                          Case{{400, 500}, 800, {400, 500}}, Case{{2000, 300}, 800, {2000, 300}},
                          Case{{400, 900}, 1200, {400, 900}}}) {
        EXPECT_EQ(WindowFitter::fitted(c.needed, c.screen), c.fitted);
    }
    // Fitting is allowed when nothing was fitted yet, or when width and height are each within one
    // point of the last fit; two points off on either side means the owner resized.
    EXPECT_TRUE(WindowFitter::mayFit(std::nullopt, {1, 1}));
    EXPECT_TRUE(WindowFitter::mayFit(QSize(400, 500), {401, 499}));
    EXPECT_FALSE(WindowFitter::mayFit(QSize(400, 500), {400, 502}));
    EXPECT_FALSE(WindowFitter::mayFit(QSize(400, 500), {398, 500}));
}

// A window whose content asks for a fixed size.
class Content : public QWidget {
public:
    QSize need{300, 200};
    // Read from the field each time, so a test changes what the content asks for by assigning to
    // it.
    QSize sizeHint() const override { return need; }
};

TEST(WindowFitter, FitsUntilTheOwnerResizesTheWindow) {
    Content window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(50, 50);
    WindowFitter fitter;
    // Without a window nothing is recorded, so the next call still counts as the first fit.
    fitter.fit(nullptr);
    EXPECT_EQ(fitter.last(), std::nullopt);
    fitter.fit(&window);  // the first fit always runs
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(fitter.last(), QSize(300, 200));

    window.need = QSize(320, 5000);
    window.resize(300, 201);  // one point taller: still fitted
    fitter.fit(&window);
    const int limit = window.screen()->availableGeometry().height() - WindowFitter::screenMargin;
    EXPECT_EQ(window.size(), QSize(320, limit));

    window.need = QSize(250, 150);
    // Two points over the last fitted height, just past the tolerance.
    window.resize(320, limit + 2);  // the owner's size from now on
    fitter.fit(&window);
    EXPECT_EQ(window.size(), QSize(320, limit + 2));
    // A second call shows that the refused fit did not record the owner's size as fitted;
    // otherwise this one would match it and shrink the window to 250 by 150.
    fitter.fit(&window);
    EXPECT_EQ(window.size(), QSize(320, limit + 2));
}

TEST(ForceQuitAlert, OnlyTheFirstButtonConfirms) {
    struct Case {
        const char* name;
        std::function<void(ForceQuitAlert&)> answer;
        bool confirmed;
    };
    const Case cases[] = {
        {"first button", [](ForceQuitAlert& a) { leftClick(a.forceButton(), QPoint(4, 4)); }, true},
        {"Отмена", [](ForceQuitAlert& a) { leftClick(a.cancelButton(), QPoint(4, 4)); }, false},
        {"Escape", [](ForceQuitAlert& a) { pressKey(&a, Qt::Key_Escape); }, false},
        {"Return, then Escape",
         [](ForceQuitAlert& a) {
             // Keys go to the dialog and to both buttons, since a button could react to Return by
             // itself even when the dialog ignores it.
             pressKey(&a, Qt::Key_Return);
             pressKey(a.forceButton(), Qt::Key_Return);
             pressKey(a.cancelButton(), Qt::Key_Enter);
             EXPECT_TRUE(a.isVisible()) << "Return answers nothing";
             EXPECT_EQ(a.clickedButton(), nullptr);
             pressKey(&a, Qt::Key_Escape);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ForceQuitAlert> alert = forceQuitAlert(QStringLiteral("Firefox"));
        EXPECT_EQ(alert->text(), QStringLiteral("Закрыть «Firefox» принудительно?"));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("Программа закроется сразу, несохранённые изменения пропадут."));
        EXPECT_EQ(alert->buttons().size(), 2);
        EXPECT_EQ(alert->forceButton()->text(), QStringLiteral("Закрыть принудительно"));
        EXPECT_EQ(alert->buttonRole(alert->forceButton()), QMessageBox::DestructiveRole);
        EXPECT_EQ(alert->cancelButton()->text(), QStringLiteral("Отмена"));
        alert->setAttribute(Qt::WA_DontShowOnScreen);
        bool answered = false;
        // exec() blocks until the alert closes, so the answer has to be queued first; the zero
        // timer fires once the modal loop runs.
        QTimer::singleShot(0, alert.get(), [&] {
            EXPECT_EQ(alert->defaultButton(), nullptr);
            c.answer(*alert);
            answered = true;
            // Without this a case whose answer leaves the alert open would hang in exec() instead
            // of failing.
            if (alert->isVisible()) alert->done(-1);  // the answer did not close it
        });
        alert->exec();
        // Proves that the timer ran; a loop that ended early would otherwise pass the cases
        // expecting no confirmation.
        EXPECT_TRUE(answered);
        EXPECT_EQ(alert->confirmed(), c.confirmed);
    }
}

// build/tests/renders/force-quit-alert-<light|dark>.png
TEST(ForceQuitAlert, Render) {
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
        const std::unique_ptr<ForceQuitAlert> alert = forceQuitAlert(QStringLiteral("Visual Studio Code"));
        alert->setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        alert->setAttribute(Qt::WA_DontShowOnScreen);
        // Shown without a modal loop, as nothing here would answer it.
        alert->show();
        const QString file = folder + (dark ? "/force-quit-alert-dark.png" : "/force-quit-alert-light.png");
        EXPECT_TRUE(TavrinDesignTest::savePicture(*alert, file)) << file.toStdString();
        alert->hide();
    }
}

TEST(HowItWorks, TheLinkOpensTheExplanationUnderItAndClosesIt) {
    QWidget frame;
    // The frame owns the widget as its parent and deletes it at the end of the test.
    auto* how = new HowItWorks(QStringLiteral("Очередь пускает тяжёлые задачи по одной, когда Mac свободен."), &frame);
    frame.resize(300, 80);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    EXPECT_EQ(how->link()->text(), QStringLiteral("Как это работает"));
    EXPECT_FALSE(how->shown());
    how->link()->click();
    ASSERT_TRUE(how->shown());
    QFrame* popup = how->popup();
    EXPECT_EQ(popup->width(), HowItWorks::popupWidth);
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
    // Under the link (the window system may add a frame of a few points).
    const QPoint below = how->link()->mapToGlobal(QPoint(0, how->link()->height()));
    // The sum of the horizontal and vertical offsets may be at most 4; the next check also keeps
    // the popup's contents from starting above the link's lower edge.
    EXPECT_LE((popup->pos() - below).manhattanLength(), 4);
    EXPECT_GE(popup->geometry().top(), below.y());
    const QLabel* text = popup->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->wordWrap());
    // The label starts inside the frame's border, so the border width adds to the padding.
    EXPECT_EQ(text->geometry().left(), HowItWorks::padding + popup->frameWidth());
    // Closed directly, not through the link: the next click must open it again, which fails if the
    // widget still believes it is open.
    popup->close();
    EXPECT_FALSE(how->shown());
    how->link()->click();
    EXPECT_TRUE(how->shown());
    how->link()->click();
    EXPECT_FALSE(how->shown());
}

}  // namespace
}  // namespace windowsTest
