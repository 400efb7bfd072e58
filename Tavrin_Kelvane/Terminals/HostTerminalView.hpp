#pragma once
// One terminal pane: shows one session of the session host. Output of the session is fed
// in by its client; what the pane sends (typed keys, pastes, answers to the program's
// queries) and its size in cells go out through the links its owner sets. The pane paints
// the engine's cells itself, keeps a view into the scrollback, selects (to PRIMARY),
// finds, reports the mouse to programs that ask, and applies a look (font and colours).

#include "Tavrin_Kelvane/Terminals/PaneGlyphs.hpp"
#include "Tavrin_Kelvane/Terminals/PaneLook.hpp"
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

    // What the pane's owner gives it; a link left empty drops what would go through it.
    struct Links {
        std::function<void(const std::string& session, std::string_view bytes)> input;
        std::function<void(const std::string& session, int cols, int rows)> resize;
        // The panes typing goes to while the window broadcasts (tree order), nothing while it
        // does not.
        std::function<std::optional<std::vector<HostTerminalView*>>()> broadcastPanes;
        // The foreground program of a session, as the host lists it.
        std::function<std::optional<std::string>(const std::string& session)> foreground;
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
    void copySelection();
    void showFindBar();

    // Accessibility text of the rows shown, built on request and kept until they change.
    const TerminalText::Screen& accessibilityScreen();
    void invalidateAccessibility();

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
