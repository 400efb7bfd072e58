#pragma once
// One terminal pane: shows one session of the session host. Output of the session is fed
// in by its client; what the pane sends (typed keys, pastes, answers to the program's
// queries) and its size in cells go out through the links its owner sets. The pane paints
// the engine's cells itself, keeps a view into the scrollback, selects (to PRIMARY),
// finds, reports the mouse to programs that ask, and applies a look (font and colours).

#include "Tavrin_Kelvane/Terminals/PaneGlyphs.hpp"
#include "Tavrin_Kelvane/Terminals/PaneLook.hpp"
#include "Tavrin_Kelvane/Terminals/PaneMarks.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalTriggers.hpp"
#include "TermCore/Screen/Selection.hpp"
#include "TermCore/Screen/Terminal.hpp"
#include "TermCore/Text/ScreenText.hpp"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QPainter;
class PaneFindBar;

class HostTerminalView : public QWidget {
    Q_OBJECT
public:
    // Output fed to the engine in one turn of the event loop at most.
    static constexpr std::size_t outputPerTurn = 256 * 1024;
    // A busy pane paints once per interval (ms); one that was quiet paints on the next turn,
    // up to `paintBurst` paints in a row.
    static constexpr int paintInterval = 17;
    static constexpr double paintBurst = 3;
    // A request for attention that is over by itself (ms).
    static constexpr int attentionMoment = 1000;

    // What the pane's owner gives it; a link left empty drops what would go through it.
    struct Links {
        std::function<void(const std::string& session, std::string_view bytes)> input;
        std::function<void(const std::string& session, int cols, int rows)> resize;
        // The panes typing goes to while the window broadcasts (tree order), nothing while it
        // does not.
        std::function<std::optional<std::vector<HostTerminalView*>>()> broadcastPanes;
        // The foreground program of a session, as the host lists it.
        std::function<std::optional<std::string>(const std::string& session)> foreground;
        // The clipboard's text, just before the pane's paste action pastes it.
        std::function<void(const std::string& text)> pasted;
        // Shows the pane's context menu at a point of the screen.
        std::function<void(QPoint global)> contextMenu;
        // Posts a notice (title, body): a long command ended while the window was inactive,
        // or a trigger fired.
        std::function<void(const std::string& title, const std::string& body)> notice;
        // Asks for the owner's attention: for `ms` milliseconds, 0 until the window is
        // activated.
        std::function<void(int ms)> alert;
    };

    explicit HostTerminalView(QWidget* parent = nullptr);
    ~HostTerminalView() override;

    std::optional<std::string> session;
    std::optional<std::string> profileID;
    double fontDelta = 0;
    std::optional<std::string> cwd;
    std::optional<std::string> schemeOverride;
    std::string hostTitle;
    std::string badgeFormat;
    Links links;
    PaneMarks marks;

    // Output of the session; fed to the engine on the next turns of the event loop.
    void receiveOutput(std::string_view bytes);
    // Output received and not yet fed.
    std::size_t pendingOutput() const { return pending_.size() - pendingAt_; }

    void sendInput(std::string_view bytes);
    void sendResize(int cols, int rows);

    // Applies a look: font (with `fontDelta` added), line height, colours, cursor, Alt key,
    // scrollback length and badge.
    void applyLook(const PaneLook& look);
    const PaneLook& look() const { return look_; }
    // The cursor's shape as painted: the program's (by its control sequence, else by the
    // pane's own command), else the look's.
    Term::CursorShape cursorShape() const;
    void updateBadge();
    std::optional<std::string> jobName() const;
    // The title changed: the badge follows, and `hostTitleChanged` tells the window.
    void titleChanged();
    void directoryChanged(const std::optional<std::string>& report);
    void openLink(const std::string& text);
    void copyToClipboard(const std::string& bytes, bool primary = false);
    std::optional<std::string> clipboardData() const;

    // Pane actions.
    void clearBuffer();
    void biggerFont();
    void smallerFont();
    void actualSizeFont();
    void paste();
    void pasteText(const QString& text);
    // Sends `text` as if typed: never bracketed, each line break as the Return key, and
    // escapes removed as in a paste.
    void typeText(const QString& text);
    void copySelection();
    void showFindBar();
    // Shows the next (or previous) prompt at the top; beeps when there is none.
    void jumpToMark(bool next);
    // Puts the last finished command's output on the clipboard; beeps without one.
    void copyLastOutput();
    // One prompt or command report of the shell (what follows "133;").
    void handleCommandMark(std::string_view payload);
    // One of the pane's own commands a program sent (what follows "1337;").
    void handlePrivateCommand(std::string_view payload);
    // Asks for attention: "once" for a moment, "no" for none, anything else until the
    // window is activated; an open request is forgotten first.
    void requestAttention(const std::string& value);
    bool attentionRequested() const { return attentionOpen_; }
    // Brings the pane's window to the front and takes the keyboard, only while this
    // application already has the active window.
    void stealFocus();

    // The profile's triggers, from now on (the unfinished line and the last firings stay).
    void setTriggers(const std::vector<TerminalTrigger>& list) { triggers_.setTriggers(list); }
    // The next `bytes` of output (counted from what has been received so far) replay the
    // session's screen: they are shown, and fire no trigger, notice, attention or focus.
    void replayFollows(std::size_t bytes) { quietUntil_ = received_ + bytes; }
    // Runs one trigger's action for a cleaned line.
    void perform(const TerminalTrigger& trigger, const std::string& line);

    // Accessibility text of the rows shown, built on request and kept until they change.
    const TerminalText::Screen& accessibilityScreen();
    void invalidateAccessibility();
    // The pane's context menu without the mouse (the accessible action and the Menu key):
    // it opens, once the event loop comes round, at the left edge on the cursor's line.
    void showAccessibilityMenu();

    // Hands the payloads of one OSC number to `handler` (an empty one stops that).
    void setOscHandler(int number, std::function<void(std::string_view payload)> handler) {
        terminal_.setOscHook(number, std::move(handler));
    }

    const Term::Terminal& terminal() const { return terminal_; }
    int columns() const { return terminal_.cols(); }
    int rows() const { return terminal_.rows(); }
    QSizeF cellSize() const { return cell_; }
    // Rows scrolled back from the bottom.
    int scrollOffset() const { return scrollOffset_; }
    void scrollTo(int offset);
    // The row number shown at the top of the pane.
    long firstShownRow() const { return terminal_.topRow() - scrollOffset_; }
    std::optional<Term::CellRange> selection() const;
    void selectRange(const Term::CellRange& range);
    // Finds the next (or previous) place of `text`, selects it and shows its row.
    bool find(const QString& text, bool backwards);
    // Paints done since the pane was made.
    long paintCount() const { return paints_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void hostTitleChanged();
    void folderChanged();
    void outputFed();
    void accessibilityChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void feedSome();
    void schedulePaint();
    void refillPaintTokens();
    void relayout();
    void fitFont();
    Term::CellPoint cellAt(QPointF position) const;
    bool reportsMouse(const QMouseEvent* event) const;
    void sendMouse(int button, QPointF position, bool press, bool motion, Qt::KeyboardModifiers modifiers);
    std::string linkTextAt(Term::CellPoint point) const;
    void paintCells(QPainter& painter);
    void paintCursor(QPainter& painter);
    void postAccessibilityChange();
    void feedEngine(std::string_view bytes, bool replay);

    Term::Terminal terminal_;
    PaneLook look_;
    QFont font_;
    QSizeF cell_{8, 16};
    double ascent_ = 12;
    double underlineY_ = 14;  // from a row's top
    double strikeY_ = 8;
    double lineWidth_ = 1;
    PaneGlyphs glyphs_;
    std::string pending_;
    std::size_t pendingAt_ = 0;
    std::size_t received_ = 0;    // output bytes received since the pane was made
    std::size_t fed_ = 0;         // of them, fed to the engine
    std::size_t quietUntil_ = 0;  // the replay ends there
    bool replaying_ = false;      // the engine is fed replayed bytes
    TerminalTriggers triggers_;
    bool attentionOpen_ = false;
    std::optional<Term::CursorShape> programCursor_;  // set by the pane's own command
    bool feedQueued_ = false;
    QTimer paintTimer_;
    QElapsedTimer sinceLastPaint_;  // since the tokens were last counted
    double paintTokens_ = paintBurst;
    long paints_ = 0;
    int scrollOffset_ = 0;
    QTimer blinkTimer_;
    bool blinkOn_ = true;
    std::optional<Term::Selection> selection_;
    bool selecting_ = false;
    int mouseButtonDown_ = -1;
    Term::CellPoint lastMouseCell_{-1, -1};
    QLabel* badge_;
    PaneFindBar* findBar_ = nullptr;
    std::optional<TerminalText::Screen> axScreen_;
    bool axNotifyPending_ = false;
    QString axPostedText_;  // the text assistive technology was last told
};
