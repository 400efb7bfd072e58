// The pane between its session and the owner: output in bounded turns with coalesced
// paints, keys and pastes to the session, answers to the program's queries, the title,
// the folder, the clipboard, links, mouse reports, selection, find and resizes.

#include "Tavrin_Kelvane/Terminals/PaneFixture.hpp"
#include "TermCore/Screen/KeyBytes.hpp"
#include "TestFolder.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSysInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace paneBehaviourTest {
namespace {

namespace fs = std::filesystem;

// Only the press is sent, and sendEvent hands it to the widget directly, without the event queue
// or the focus. What the pane typed can therefore be checked as soon as this returns.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QCoreApplication::sendEvent(w, &press);
}

// Column and row count from zero, and the half added to each puts the pointer in the middle of the
// cell, so rounding can't move it to a neighbour: column 3, row 1 is 3.5 cell widths across and
// 1.5 cell heights down.
void click(HostTerminalView* pane, int column, int row, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QPointF at((column + 0.5) * pane->cellSize().width(), (row + 0.5) * pane->cellSize().height());
    QMouseEvent press(QEvent::MouseButtonPress, at, pane->mapToGlobal(at), button, button, mods);
    QCoreApplication::sendEvent(pane, &press);
    // As Qt does it, a release names the button let go but no longer counts it among those held,
    // hence NoButton for the second one.
    QMouseEvent release(QEvent::MouseButtonRelease, at, pane->mapToGlobal(at), button, Qt::NoButton, mods);
    QCoreApplication::sendEvent(pane, &release);
}

// One press, one move and one release are enough to select, since the pane takes the cells between
// from the two ends. Both end cells are counted in.
void drag(HostTerminalView* pane, int fromColumn, int toColumn, int row) {
    auto at = [&](int column) { return QPointF((column + 0.5) * pane->cellSize().width(), (row + 0.5) * pane->cellSize().height()); };
    QMouseEvent press(QEvent::MouseButtonPress, at(fromColumn), pane->mapToGlobal(at(fromColumn)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &press);
    // A move is caused by no button, so the first is NoButton; the left one stands only among
    // those held, which is what makes this a drag and not a hover.
    QMouseEvent move(QEvent::MouseMove, at(toColumn), pane->mapToGlobal(at(toColumn)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at(toColumn), pane->mapToGlobal(at(toColumn)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &release);
}

// Records the addresses the desktop was asked to open instead of opening them.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() {
        // Qt calls the handler by its slot name, so the string has to match the slot below, and
        // the class needs Q_OBJECT for it to be found.
        for (const char* scheme : {"file", "http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // The handlers are set for the whole process and point at this object. Left in place, they
    // would send later links to an object that is gone.
    ~OpenedUrls() override {
        for (const char* scheme : {"file", "http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    // Kept in the order they were opened, repeats included, so a test can compare the whole list.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST(PaneOutput, FedInBoundedTurnsWithFewPaints) {
    PaneFixture f;
    int turns = 0;
    QObject::connect(f.pane.get(), &HostTerminalView::outputFed, [&] { ++turns; });
    // Four full turns and ten bytes over: the rest needs a turn of its own, which makes the five
    // expected below.
    const std::size_t size = 4 * HostTerminalView::outputPerTurn + 10;
    std::string bytes;
    while (bytes.size() < size) bytes += "line of output " + std::to_string(bytes.size()) + "\r\n";
    // The loop stops only after passing the size, so the text is cut back to it; otherwise the
    // number of turns would hang on the length of the last line.
    bytes.resize(size);
    QElapsedTimer clock;
    clock.start();
    // The pane may have painted when it was shown, so only the paints after this point are
    // counted.
    long paintsBefore = f.pane->paintCount();
    f.output(bytes);
    EXPECT_EQ(turns, 5);
    EXPECT_EQ(f.pane->pendingOutput(), 0u);
    // many small pieces, each in a turn of its own: paints stay within one per interval
    for (int i = 0; i < 200; ++i) f.output("piece " + std::to_string(i) + "\r\n");
    QCoreApplication::processEvents();
    long paints = f.pane->paintCount() - paintsBefore;
    EXPECT_GT(paints, 0);
    // The limit grows with the time really taken, so a slow machine doesn't fail the test: one
    // paint for each whole interval since the clock started, the allowed burst, and one more for
    // the interval under way.
    EXPECT_LE(paints, clock.elapsed() / HostTerminalView::paintInterval + HostTerminalView::paintBurst + 1);
    // Each piece ends with a line break, which leaves the cursor on an empty bottom row. The last
    // piece is therefore on the row above it, rows() - 2 below the top.
    EXPECT_EQ(f.pane->terminal().lineText(f.pane->terminal().topRow() + f.pane->rows() - 2), "piece 199");
}

TEST(PaneKeys, KeysGoToTheSessionAsBytes) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::string bytes;
    };
    // The text Qt gives isn't always what is typed: Backspace arrives as 0x08 and leaves as 0x7f.
    // Ctrl+Space must give a single zero byte, built with a count because a plain literal would
    // end at the zero and compare as empty.
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\x08", "\x7f"},
        {"Up", Qt::Key_Up, Qt::NoModifier, {}, "\x1b[A"},
        {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, {}, "\x1b[1;2A"},
        {"F1", Qt::Key_F1, Qt::NoModifier, {}, "\x1bOP"},
        {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, " ", std::string(1, '\0')},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, {}, "\x1b[Z"},
        {"Alt+b types b while Alt is not Meta", Qt::Key_B, Qt::AltModifier, "b", "b"},
        {"Cyrillic", Qt::Key_unknown, Qt::NoModifier, "ж", "ж"},
        {"copy sends nothing", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "C", ""},
    };
    // A new pane for each case keeps sent bytes and modes from one key out of the next.
    for (const Case& c : cases) {
        PaneFixture f;
        key(f.pane.get(), c.key, c.mods, c.text);
        EXPECT_EQ(f.sent, c.bytes) << c.name;
    }
    // The same two keys under other settings: with Alt as Meta, b gets an escape byte before it,
    // and with application cursor keys on (ESC [ ? 1 h), Up becomes ESC O A in place of ESC [ A.
    PaneFixture f;
    PaneLook look = f.pane->look();
    look.optionAsMeta = true;
    f.pane->applyLook(look);
    f.output("\x1b[?1h");
    key(f.pane.get(), Qt::Key_B, Qt::AltModifier, "b");
    key(f.pane.get(), Qt::Key_Up);
    // The literal is split after \x1b because b is a hex digit too and would be read as part of
    // the escape.
    EXPECT_EQ(f.sent, "\x1b" "b\x1bOA");
}

// The toolkit's key events of the key table (the one the engine's bytes are checked against
// tmux with) give the same presses, so the pane types what tmux would.
TEST(PaneKeys, TheKeyTableInBothCursorModes) {
    struct Named {
        int key;
        Term::Key term;
    };
    const Named named[] = {{Qt::Key_Up, Term::Key::Up}, {Qt::Key_Down, Term::Key::Down}, {Qt::Key_Left, Term::Key::Left},
                           {Qt::Key_Right, Term::Key::Right}, {Qt::Key_Home, Term::Key::Home}, {Qt::Key_End, Term::Key::End},
                           {Qt::Key_Insert, Term::Key::Insert}, {Qt::Key_Delete, Term::Key::Delete},
                           {Qt::Key_PageUp, Term::Key::PageUp}, {Qt::Key_PageDown, Term::Key::PageDown}};
    for (bool application : {false, true}) {
        PaneFixture f;
        PaneLook look = f.pane->look();
        look.optionAsMeta = true;
        f.pane->applyLook(look);
        if (application) f.output("\x1b[?1h");
        // This has to describe the same state the pane was put in just above, as the expected
        // bytes are worked out from it and not from the pane.
        const Term::KeyModes modes{application, false, true};
        auto expectKey = [&](int qtKey, Qt::KeyboardModifiers mods, const QString& text, const Term::KeyPress& press,
                             const std::string& name) {
            // All presses of one pass share a pane, so the bytes of the press before are dropped
            // first.
            f.sent.clear();
            key(f.pane.get(), qtKey, mods, text);
            EXPECT_EQ(f.sent, Term::keyBytes(press, modes)) << name << (application ? " (application)" : "");
        };
        for (const Named& n : named) {
            // The three bits of m stand for Shift (1), Alt (2) and Ctrl (4), so eight rounds give
            // every mix. With m = 5, the Qt event carries Shift and Ctrl, and the engine's press
            // has true, false, true. The skip below compares for Shift alone, so Ctrl+Shift+Insert
            // is still checked.
            for (int m = 0; m < 8; ++m) {
                Qt::KeyboardModifiers mods;
                if (m & 1) mods |= Qt::ShiftModifier;
                if (m & 2) mods |= Qt::AltModifier;
                if (m & 4) mods |= Qt::ControlModifier;
                // Shift+Insert and Shift+Page keys are the pane's own (paste, scrolling)
                if (mods == Qt::ShiftModifier &&
                    (n.key == Qt::Key_Insert || n.key == Qt::Key_PageUp || n.key == Qt::Key_PageDown))
                    continue;
                Term::KeyPress press{n.term, 0, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0};
                expectKey(n.key, mods, {}, press, "key " + std::to_string(n.key) + " mods " + std::to_string(m));
            }
        }
        // Adding i works because F1 to F12 follow one another in Qt's list and are taken to do so
        // in the engine's: i = 11 must give F12 in both.
        for (int i = 0; i < 12; ++i) {
            Term::Key term = static_cast<Term::Key>(static_cast<int>(Term::Key::F1) + i);
            expectKey(Qt::Key_F1 + i, Qt::NoModifier, {}, {term}, "F" + std::to_string(i + 1));
            expectKey(Qt::Key_F1 + i, Qt::ShiftModifier, {}, {term, 0, true}, "Shift+F" + std::to_string(i + 1));
            expectKey(Qt::Key_F1 + i, Qt::ControlModifier, {}, {term, 0, false, false, true}, "Ctrl+F" + std::to_string(i + 1));
        }
        expectKey(Qt::Key_Space, Qt::ControlModifier, " ", {Term::Key::Character, U' ', false, false, true}, "Ctrl+Space");
        expectKey(Qt::Key_B, Qt::AltModifier, "b", {Term::Key::Character, U'b', false, true}, "Alt+b");
    }
}

TEST(PaneKeys, BroadcastTypesOnceIntoEachSession) {
    PaneFixture f;
    std::vector<std::pair<std::string, std::string>> frames;
    HostTerminalView second;
    second.session = "S2";
    // It never gets a session, so it stands for a pane in the group that has nowhere to type and
    // must be passed over.
    HostTerminalView unbound;
    std::vector<HostTerminalView*> panes = {f.pane.get(), &unbound, &second};
    // This replaces the fixture's own link, so the bytes land in frames with their session and
    // f.sent stays empty.
    f.pane->links.input = [&](const std::string& s, std::string_view b) { frames.emplace_back(s, std::string(b)); };
    // The list is read anew at each key press, through the reference, which is why clearing it
    // later changes where the next key goes.
    f.pane->links.broadcastPanes = [&] { return std::optional(panes); };
    key(f.pane.get(), Qt::Key_X, Qt::NoModifier, "x");
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(frames, (std::vector<P>{{"S1", "x"}, {"S2", "x"}}));
    frames.clear();
    // An empty list is still an answer: it means no pane at all, so not even the one that got the
    // key types it.
    panes.clear();
    key(f.pane.get(), Qt::Key_Y, Qt::NoModifier, "y");
    EXPECT_TRUE(frames.empty());
}

TEST(PaneHostile, ClipboardReadsGetNoAnswerAndPastesOnlyType) {
    PaneFixture f;
    QApplication::clipboard()->setText("secret token");
    // Three ways to ask for the clipboard: by the letter c, with no letter, and by the letter p,
    // ended by BEL or by ESC \. None may send a byte back, though the clipboard holds text.
    f.output("\x1b]52;c;?\x07\x1b]52;;?\x1b\\\x1b]52;p;?\x07");
    EXPECT_EQ(f.sent, "");
    // a write is taken as UTF-8 text
    f.output("\x1b]52;c;Y29waWVk\x07");
    EXPECT_EQ(QApplication::clipboard()->text(), "copied");
    f.output("\x1b]52;c;/w==\x07");  // 0xFF is not text
    // A write that doesn't decode to text leaves the clipboard as the last good write set it.
    EXPECT_EQ(QApplication::clipboard()->text(), "copied");

    f.output("\x1b[?2004h");
    // The text holds the very sequence that ends a bracketed paste. The pane drops its escape
    // byte, so the program sees a plain [201~ and the paste ends only at the pane's own marker;
    // line feeds become carriage returns, as Return would type them.
    QApplication::clipboard()->setText("echo hi\x1b[201~\nrm -rf ~\n");
    key(f.pane.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V");
    EXPECT_EQ(f.sent, "\x1b[200~echo hi[201~\rrm -rf ~\r\x1b[201~");
    f.sent.clear();
    // With bracketed paste off the two markers go, but the escape byte is still dropped and the
    // line ends are still changed. Shift+Insert is the other key for the same paste.
    f.output("\x1b[?2004l");
    key(f.pane.get(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(f.sent, "echo hi[201~\rrm -rf ~\r");
}

TEST(PaneHostile, AnotherMachinesFolderIsIgnored) {
    PaneFixture f;
    // A report naming this machine is taken, and its path is percent-decoded: here%20now becomes
    // "here now".
    f.output("\x1b]7;file://" + QSysInfo::machineHostName().toStdString() + "/tmp/here%20now\x07");
    ASSERT_TRUE(f.pane->cwd);
    EXPECT_EQ(*f.pane->cwd, "/tmp/here now");
    // The first address names another host and is passed over; the second has an empty host, which
    // counts as this machine.
    f.output("\x1b]7;file://some-other-host.example/etc\x07\x1b]7;file:///var\x07");
    EXPECT_EQ(*f.pane->cwd, "/var");
    // No good report follows this one, so the folder must stay what it was.
    f.output("\x1b]7;file://evil/root\x07");
    EXPECT_EQ(*f.pane->cwd, "/var");
}

TEST(PaneHostile, LinksToProgramsLaunchNothing) {
    TestFolder folder;
    // Both programs below would create this file if they ran, so its absence shows that neither
    // was started.
    const fs::path marker = folder / "ran";
    const fs::path script = folder / "tool";
    // The stream is a temporary and closes at the end of the statement, so the script is fully
    // written before its mode is changed and its link clicked.
    std::ofstream(script) << "#!/bin/sh\ntouch " << marker.string() << "\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(folder / "start.desktop") << "[Desktop Entry]\nType=Application\nExec=touch " << marker.string() << "\n";
    std::ofstream(folder / "notes.txt") << "text\n";
    OpenedUrls opened;
    PaneFixture f;
    auto linkAt = [&](const std::string& address) {
        // The screen is cleared and the cursor sent home first, so the word "link" is always at
        // row 0, columns 0 to 3, and the click on column 1 hits it.
        f.output("\x1b[2J\x1b[H\x1b]8;;" + address + "\x1b\\link\x1b]8;;\x1b\\");
        click(f.pane.get(), 1, 0, Qt::LeftButton, Qt::ControlModifier);
    };
    linkAt("file://" + script.string());
    linkAt("file://" + (folder / "start.desktop").string());
    linkAt("file://" + (folder / "notes.txt").string());
    linkAt("https://example.org/page");
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(marker));
    // the programs' folder is shown (no file manager on a bus here), the text file opens
    QList<QUrl> expected = {QUrl::fromLocalFile(QString::fromStdString(folder.path().string())),
                            QUrl::fromLocalFile(QString::fromStdString(folder.path().string())),
                            QUrl::fromLocalFile(QString::fromStdString((folder / "notes.txt").string())),
                            QUrl("https://example.org/page")};
    // Order and count both matter: the script and the desktop entry each give their folder, so it
    // comes twice, before the text file and the web page.
    EXPECT_EQ(opened.urls, expected);
    // a written-out address under the pointer is a link too
    opened.urls.clear();
    // "see " takes columns 0 to 3, so the address starts at column 4 and the click at column 8
    // falls on the s of https. The comma after it must not become part of the link.
    f.output("\x1b[2J\x1b[Hsee https://example.org/x, then");
    click(f.pane.get(), 8, 0, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl("https://example.org/x")});
}

TEST(PaneSession, AnswersTitleResizeAndClear) {
    PaneFixture f;
    // The program asks what the terminal is and then whether it is well; the answers go back over
    // the same link as typed keys, in the order asked.
    f.output("\x1b[c\x1b[5n");
    EXPECT_EQ(f.sent, "\x1b[?62;22c\x1b[0n");
    int titles = 0;
    QObject::connect(f.pane.get(), &HostTerminalView::hostTitleChanged, [&] { ++titles; });
    f.output("\x1b]2;vim notes.txt\x07");
    EXPECT_EQ(f.pane->hostTitle, "vim notes.txt");
    EXPECT_EQ(titles, 1);

    // Showing the pane in the fixture may have reported a size already, so only the resize below
    // is left to compare.
    f.resizes.clear();
    QSizeF cell = f.pane->cellSize();
    // A cell's width may be a fraction. At 6.625 a hundred cells need 662.5 pixels, and cutting
    // that to 662 would leave room for 99; with 0.99 added it becomes 663.
    f.pane->resize(static_cast<int>(cell.width() * 100 + 0.99), static_cast<int>(cell.height() * 30));
    EXPECT_EQ(f.resizes, (std::vector<std::pair<int, int>>{{100, 30}}));
    EXPECT_EQ(f.pane->columns(), 100);

    f.sent.clear();
    f.output("text\r\n");
    f.pane->clearBuffer();
    // Besides emptying the rows, the pane sends a form feed, on which a shell commonly draws its
    // prompt again.
    EXPECT_EQ(f.sent, "\x0c");
    EXPECT_EQ(f.pane->terminal().lineText(f.pane->terminal().topRow()), "");
    // Without a session, clearing, resizing and typing must all pass quietly and send nothing.
    f.pane->session.reset();
    f.sent.clear();
    f.pane->clearBuffer();
    f.pane->resize(200, 200);
    key(f.pane.get(), Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(f.sent, "");
}

TEST(PaneSession, BadgeFontSizesAndOscHandlers) {
    PaneFixture f;
    // The login name is the account's own, whatever USER says or when it is not set.
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    // Copied at once, since getpwuid returns storage that a later call may overwrite.
    const QString name = QString::fromLocal8Bit(account->pw_name);
    // Puts USER back when the test ends, also when a failed ASSERT returns early. An unset
    // variable is kept apart from an empty one, so it is unset again and not left blank.
    struct KeptUser {
        std::optional<std::string> value = std::getenv("USER") ? std::optional<std::string>(std::getenv("USER")) : std::nullopt;
        ~KeptUser() {
            if (value) ::setenv("USER", value->c_str(), 1);
            else ::unsetenv("USER");
        }
    } kept;
    ::unsetenv("USER");
    f.pane->cwd = QDir::homePath().toStdString() + "/src/app";
    f.pane->hostTitle = "zsh";
    PaneLook look = f.pane->look();
    // A name the pane doesn't know stays in the badge as written. With no foreground program told,
    // jobName falls back to the title, here "zsh".
    look.badgeFormat = "\\(user)@\\(host) \\(cwd) \\(session.jobName) \\(unknown)";
    f.pane->applyLook(look);
    auto* badge = f.pane->findChild<QLabel*>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), name + "@" + QSysInfo::machineHostName() + " ~/src/app zsh \\(unknown)");
    ::setenv("USER", "someone-else", 1);
    // A change of the environment tells the pane nothing, so the badge is worked out again by
    // hand.
    f.pane->updateBadge();
    EXPECT_TRUE(badge->text().startsWith(name + "@")) << badge->text().toStdString();
    EXPECT_TRUE(badge->isVisibleTo(f.pane.get()));
    // Once the link names a foreground program, that name wins over the title.
    f.pane->links.foreground = [](const std::string&) { return std::optional<std::string>("vim"); };
    f.pane->updateBadge();
    EXPECT_TRUE(badge->text().endsWith(" vim \\(unknown)"));
    look.badgeFormat.clear();
    f.pane->applyLook(look);
    EXPECT_FALSE(badge->isVisibleTo(f.pane.get()));

    // font sizes: no smaller than 7 points, any larger, back to the look's own
    QSizeF cell = f.pane->cellSize();
    f.pane->biggerFont();
    f.pane->biggerFont();
    EXPECT_GT(f.pane->cellSize().height(), cell.height());
    f.pane->actualSizeFont();
    EXPECT_EQ(f.pane->cellSize(), cell);
    EXPECT_EQ(f.pane->look().foreground, look.foreground);
    for (int i = 0; i < 10; ++i) f.pane->smallerFont();
    // Ten steps are asked for, but the size stops at the lowest allowed and the count stops with
    // it.
    EXPECT_EQ(f.pane->fontDelta, -4);  // 11 points down to 7

    std::vector<std::string> marks;
    // The handler gets what follows "133;", so the two reports arrive as "A" and "B" and the
    // prompt text between them goes to the screen.
    f.pane->setOscHandler(133, [&](std::string_view payload) { marks.emplace_back(payload); });
    f.output("\x1b]133;A\x07$ \x1b]133;B\x07");
    EXPECT_EQ(marks, (std::vector<std::string>{"A", "B"}));
    // An empty handler takes the old one away, so the next report adds nothing.
    f.pane->setOscHandler(133, {});
    f.output("\x1b]133;C\x07");
    EXPECT_EQ(marks.size(), 2u);
}

TEST(PaneMouse, ReportsWhenAskedSelectsOtherwise) {
    PaneFixture f;
    f.output("first line\r\nsecond line\r\n\x1b[?1000h\x1b[?1006h");
    click(f.pane.get(), 3, 1);
    // Reports count from one, so column 3, row 1 becomes 4;2. The press ends with M and the
    // release with m.
    EXPECT_EQ(f.sent, "\x1b[<0;4;2M\x1b[<0;4;2m");
    f.sent.clear();
    f.output("\x1b[?1006l");
    click(f.pane.get(), 0, 0, Qt::RightButton);
    // The older form adds 32 to each number: the right button is 2 and so 34, and column 0 and row
    // 0, counted from one, are 33. A release can't name its button and sends 3, which gives 35.
    EXPECT_EQ(f.sent, std::string("\x1b[M") + char(32 + 2) + char(33) + char(33) + "\x1b[M" + char(32 + 3) + char(33) + char(33));
    f.sent.clear();
    f.output("\x1b[?1000l");
    // Columns 0 to 5 of the second line are the six letters of "second".
    drag(f.pane.get(), 0, 5, 1);
    EXPECT_EQ(f.sent, "");
    ASSERT_TRUE(f.pane->selection());
    EXPECT_EQ(Term::rangeText(f.pane->terminal(), *f.pane->selection()), "second");
    // Shift selects even while the program takes the mouse
    f.output("\x1b[?1000h");
    QPointF at(0.5 * f.pane->cellSize().width(), 0.5 * f.pane->cellSize().height());
    QMouseEvent press(QEvent::MouseButtonPress, at, f.pane->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(f.pane.get(), &press);
    EXPECT_EQ(f.sent, "");
}

TEST(PaneScrollback, FindShowsTheRowAndTypingReturnsToTheBottom) {
    // Only five rows are shown, so most of the fifty lines go into the scrollback and "row 7" is
    // far above the screen.
    PaneFixture f("Kelvane Dark", 40, 5);
    std::string bytes;
    for (int i = 0; i < 50; ++i) bytes += "row " + std::to_string(i) + (i == 7 ? " needle" : "") + "\r\n";
    f.output(bytes);
    EXPECT_EQ(f.pane->scrollOffset(), 0);
    // The search takes no notice of case, and what it finds becomes the selection, which the next
    // line reads for the row.
    ASSERT_TRUE(f.pane->find("NEEDLE", true));
    long row = f.pane->selection()->first.row;
    EXPECT_EQ(f.pane->terminal().lineText(row), "row 7 needle");
    EXPECT_LE(f.pane->firstShownRow(), row);
    EXPECT_GT(f.pane->firstShownRow() + f.pane->rows(), row);
    // output while scrolled back keeps the rows shown
    long shown = f.pane->firstShownRow();
    f.output("more\r\nmore\r\n");
    EXPECT_EQ(f.pane->firstShownRow(), shown);
    // A typed key brings the view back to the bottom, where the offset is 0.
    key(f.pane.get(), Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(f.pane->scrollOffset(), 0);
    EXPECT_FALSE(f.pane->find("absent", false));
}

}  // namespace
}  // namespace paneBehaviourTest

#include "PaneBehaviourTest.moc"
