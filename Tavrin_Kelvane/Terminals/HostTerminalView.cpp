/*
 * Shows one terminal pane: session bytes go in, the engine turns them into cells, and the widget
 * paints the cells and sends keys, mouse reports and pastes back out. receiveOutput just queues;
 * feedSome feeds the engine one slice per event-loop turn, and the engine's callbacks and OSC
 * hooks update title, folder, marks and badge on the way. Rows are absolute numbers, and
 * scrollOffset_ says how far above the live screen the view starts, so painting, selection, search
 * and marks agree on positions. Outgoing traffic uses the callbacks in links, which may be unset
 * and are tested before use.
 */
#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"

#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/Terminals/BoxDrawing.hpp"
#include "Tavrin_Kelvane/Terminals/PaneAccessible.hpp"
#include "Tavrin_Kelvane/Terminals/PaneFindBar.hpp"
#include "Tavrin_Kelvane/Terminals/PaneKeys.hpp"
#include "Tavrin_Kelvane/Terminals/PanePrivateCommand.hpp"
#include "Tavrin_Kelvane/Windows/RevealItem.hpp"
#include "TermCore/Screen/KeyBytes.hpp"
#include "TermCore/Screen/Utf8Out.hpp"
#include "TermCore/Text/PasteText.hpp"
#include "TermCore/Text/TerminalLinks.hpp"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSysInfo>
#include <QUrl>
#include <QWheelEvent>

#include <QGlyphRun>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unistd.h>
#include <unordered_map>

namespace {

// The grid the engine starts with and the size sizeHint asks for; relayout replaces it with what
// fits the widget.
constexpr int initialCols = 80;
constexpr int initialRows = 24;

QString localHostName() { return QSysInfo::machineHostName(); }

Term::Rgb rgbOf(const QColor& c) {
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue())};
}

// A shape still at Default counts as steady, so a cursor that no setting defines does not blink.
bool blinking(Term::CursorShape s) {
    return s == Term::CursorShape::BlinkingBlock || s == Term::CursorShape::BlinkingUnderline ||
           s == Term::CursorShape::BlinkingBar;
}

}  // namespace

HostTerminalView::HostTerminalView(QWidget* parent)
    : QWidget(parent), terminal_(initialCols, initialRows, 10000), look_(PaneLook::standard()), badge_(new QLabel(this)) {
    setFocusPolicy(Qt::StrongFocus);
    // The secondary button is handled on press (the program may want it instead).
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With this set Qt does not clear the widget before a paint, so paintEvent has to fill the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setLayoutDirection(Qt::LeftToRight);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    PaneAccessible::install();

    QFont badgeFont = font();
    badgeFont.setBold(true);
    badgeFont.setPointSizeF(26);
    badge_->setFont(badgeFont);
    badge_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The badge lies over the cells, so clicks and drags on it must pass through to the terminal
    // below.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->hide();

    paintTimer_.setSingleShot(true);
    connect(&paintTimer_, &QTimer::timeout, this, [this] { update(); });
    sinceLastPaint_.start();
    blinkTimer_.setInterval(530);
    // The timer runs just while the pane has focus: focusInEvent starts it and focusOutEvent stops
    // it. Its repaint goes through schedulePaint and so shares the limit on busy panes.
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        blinkOn_ = !blinkOn_;
        schedulePaint();
    });

    Term::TerminalEvents events;
    events.reply = [this](std::string_view bytes) { sendInput(bytes); };
    events.title = [this](const std::string& title) {
        hostTitle = title;
        titleChanged();
    };
    events.directory = [this](const std::string& report) { directoryChanged(report); };
    // `targets` names the clipboards the program asked for. The text goes to the mouse selection
    // when p or s is named without c; "pc", "c" and an empty list go to the ordinary clipboard.
    events.clipboard = [this](const std::string& targets, const std::string& bytes) {
        copyToClipboard(bytes, targets.find_first_of("ps") != std::string::npos && targets.find('c') == std::string::npos);
    };
    events.bell = [] { QApplication::beep(); };
    terminal_.setEvents(std::move(events));
    terminal_.setOscHook(133, [this](std::string_view payload) { handleCommandMark(payload); });
    terminal_.setOscHook(1337, [this](std::string_view payload) { handlePrivateCommand(payload); });
    // Comes last because it updates the badge, measures the cells and may resize the engine, so
    // the badge and the engine's callbacks have to be in place.
    applyLook(look_);
}

HostTerminalView::~HostTerminalView() = default;

QSize HostTerminalView::sizeHint() const {
    return {static_cast<int>(std::ceil(cell_.width() * initialCols)), static_cast<int>(std::ceil(cell_.height() * initialRows))};
}

// ---- output ----

void HostTerminalView::receiveOutput(std::string_view bytes) {
    if (bytes.empty()) return;
    pending_.append(bytes);
    received_ += bytes.size();
    // However many chunks arrive before the event loop runs, one feedSome call is queued for them.
    // feedSome clears the flag when it starts and sets it again if bytes are left over.
    if (!feedQueued_) {
        feedQueued_ = true;
        QMetaObject::invokeMethod(this, &HostTerminalView::feedSome, Qt::QueuedConnection);
    }
}

void HostTerminalView::feedSome() {
    feedQueued_ = false;
    // At most outputPerTurn bytes are taken per turn, so a flood of output leaves room for keys
    // and paints between slices. pendingAt_ marks how far the buffer has been read, which avoids
    // shifting the remaining bytes after every slice.
    std::size_t take = std::min(outputPerTurn, pending_.size() - pendingAt_);
    // Remembered to keep a scrolled view in place below. With an offset of 5 and the top row
    // moving from 100 to 103, the offset becomes 8, so the view still starts at row 95; the
    // history size caps it.
    long topBefore = terminal_.topRow();
    std::string_view chunk = std::string_view(pending_).substr(pendingAt_, take);
    // The replayed screen first, on its own: it fires nothing.
    std::size_t replayed = fed_ < quietUntil_ ? std::min(take, quietUntil_ - fed_) : 0;
    // The slice is split where the replay ends. With fed_ at 900, quietUntil_ at 1000 and 300
    // bytes taken, the first 100 are fed as replay and the other 200 as live output.
    if (replayed > 0) feedEngine(chunk.substr(0, replayed), true);
    if (replayed < take) feedEngine(chunk.substr(replayed), false);
    pendingAt_ += take;
    if (pendingAt_ == pending_.size()) {
        pending_.clear();
        // clear() keeps the memory, so after a large burst the string is swapped with an empty one
        // to give it back.
        if (pending_.capacity() > 4 * outputPerTurn) std::string().swap(pending_);
        pendingAt_ = 0;
    } else {
        feedQueued_ = true;
        QMetaObject::invokeMethod(this, &HostTerminalView::feedSome, Qt::QueuedConnection);
    }
    // A view into the scrollback stays on the rows it shows.
    if (scrollOffset_ > 0) scrollOffset_ = static_cast<int>(std::min<long>(
                               scrollOffset_ + (terminal_.topRow() - topBefore), static_cast<long>(terminal_.historySize())));
    invalidateAccessibility();
    schedulePaint();
    Q_EMIT outputFed();
}

void HostTerminalView::feedEngine(std::string_view bytes, bool replay) {
    // The engine's callbacks run inside feed and read replaying_ to hold back notices, alerts and
    // focus changes, so the flag must cover exactly this call.
    replaying_ = replay;
    terminal_.feed(bytes);
    replaying_ = false;
    // Counted for replayed and live bytes alike, because feedSome compares fed_ with quietUntil_.
    // The return below then keeps replayed text away from the triggers, which would otherwise fire
    // again for old output.
    fed_ += bytes.size();
    if (replay || triggers_.empty()) return;
    // The steady clock does not jump when the system time is changed, so intervals measured from
    // `now` stay right.
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    for (const TerminalTriggers::Fired& fired : triggers_.feed(bytes, now)) perform(fired.trigger, fired.line);
}

// "bell", "attention" and "send" are the named actions; every other action becomes a notice, with
// the trigger's parameter as its text or, when that is empty, the line that matched.
void HostTerminalView::perform(const TerminalTrigger& trigger, const std::string& line) {
    if (trigger.action == "bell") {
        QApplication::beep();
    } else if (trigger.action == "attention") {
        if (links.alert) links.alert(attentionMoment);
    } else if (trigger.action == "send") {
        // Typed into this pane's own session only, whether or not the window broadcasts.
        if (session && links.input) links.input(*session, trigger.parameter + "\r");
    } else if (links.notice) {
        links.notice(hostTitle, trigger.parameter.empty() ? line : trigger.parameter);
    }
}

// Paints take tokens that come back at one per interval, a few kept in hand: a pane that
// was quiet paints at once (a typed key's echo, a blink), a busy one at most once per
// interval.
void HostTerminalView::refillPaintTokens() {
    // restart() returns the time since the last call and starts over, so no stretch is counted
    // twice. Half an interval adds 0.5 of a token, and paintBurst caps what a quiet pane can save
    // up.
    paintTokens_ = std::min(paintBurst, paintTokens_ + static_cast<double>(sinceLastPaint_.restart()) / paintInterval);
}

void HostTerminalView::schedulePaint() {
    // A running timer means a repaint is already due, so further requests fold into it. With 0.25
    // of a token in hand the timer waits for 0.75 of an interval. The token is spent in paintEvent
    // and not here, because Qt may merge several update() calls into one paint.
    if (paintTimer_.isActive()) return;
    refillPaintTokens();
    if (paintTokens_ >= 1) update();
    else paintTimer_.start(static_cast<int>(std::ceil((1 - paintTokens_) * paintInterval)));
}

// ---- traffic ----

void HostTerminalView::sendInput(std::string_view bytes) {
    // When broadcastPanes returns a list, the bytes go to the panes in it that have a session, and
    // to this pane just if the list includes it. No list means ordinary typing into this pane's
    // own session.
    if (!links.input || bytes.empty()) return;
    if (links.broadcastPanes) {
        if (auto panes = links.broadcastPanes()) {
            for (HostTerminalView* pane : *panes)
                if (pane != nullptr && pane->session) links.input(*pane->session, bytes);
            return;
        }
    }
    if (session) links.input(*session, bytes);
}

void HostTerminalView::sendResize(int cols, int rows) {
    if (session && links.resize) links.resize(*session, cols, rows);
}

// ---- look ----

void HostTerminalView::applyLook(const PaneLook& look) {
    look_ = look;
    font_ = look.font;
    // The zoom is kept in fontDelta, apart from the look, so a new look keeps the user's zoom. The
    // floor of 1 is there because Qt requires a point size above zero.
    font_.setPointSizeF(std::max(1.0, look.font.pointSizeF() + fontDelta));
    font_.setStyleHint(QFont::Monospace);
    font_.setKerning(false);
    QFontMetricsF metrics(font_);
    // A spacing that is not a finite positive number would give cells with no usable height, and
    // relayout divides by that height.
    double spacing = std::isfinite(look.lineSpacing) && look.lineSpacing > 0 ? look.lineSpacing : 1.1;
    // The advance of one letter serves as the column width, so the font is expected to be
    // monospaced. A font height of 16 with spacing 1.1 gives 17.6, rounded up to 18; the extra 2
    // are then split evenly, which moves the baseline down by 1.
    cell_ = QSizeF(metrics.horizontalAdvance(QLatin1Char('M')), std::ceil(metrics.height() * spacing));
    ascent_ = metrics.ascent() + (cell_.height() - metrics.height()) / 2;
    lineWidth_ = std::max(1.0, metrics.lineWidth());
    // A font may place its underline below a tight cell; the limit keeps the line inside its own
    // row.
    underlineY_ = std::min(ascent_ + metrics.underlinePos(), cell_.height() - lineWidth_);
    strikeY_ = ascent_ - metrics.strikeOutPos();
    glyphs_.setFont(font_);
    terminal_.setScrollbackLimit(look.scrollbackLines);
    terminal_.setReportedColours({rgbOf(look.foreground), rgbOf(look.background), rgbOf(look.cursor)});
    badgeFormat = look.badgeFormat.toStdString();
    updateBadge();
    // A new font changes the cell size and with it the number of columns and rows, so this has to
    // follow the measuring above.
    relayout();
    update();
}

void HostTerminalView::updateBadge() {
    QString home = QDir::homePath();
    QString path;
    if (cwd) {
        path = QString::fromStdString(*cwd);
        // The slash in the test keeps a sibling folder from matching: with the home at /home/u,
        // /home/u/src becomes ~/src while /home/u2 stays as it is.
        if (path == home || path.startsWith(home + '/')) path = '~' + path.mid(home.size());
    }
    QString title = QString::fromStdString(hostTitle);
    QString job = jobName() ? QString::fromStdString(*jobName()) : title;
    // The account's own name, which a session started without USER has as well.
    const std::optional<std::string> account = Paths::userDatabaseName(::getuid());
    QString user = account ? QString::fromLocal8Bit(account->c_str()) : QString::fromLocal8Bit(qgetenv("USER"));
    QString host = localHostName();
    QString id = session ? QString::fromStdString(*session) : QString();
    QString text = QString::fromStdString(badgeFormat);
    // Long and short placeholders give the same values. The closing bracket belongs to each one,
    // so "\(session)" does not match inside "\(session.name)".
    const std::pair<const char*, QString> values[] = {
        {"\\(session.name)", title}, {"\\(session.path)", path}, {"\\(session.hostname)", host},
        {"\\(session.username)", user}, {"\\(session.jobName)", job}, {"\\(session.id)", id},
        {"\\(title)", title}, {"\\(cwd)", path}, {"\\(host)", host}, {"\\(user)", user}, {"\\(session)", id}};
    for (const auto& [placeholder, value] : values) text.replace(QLatin1String(placeholder), value);
    QColor colour = look_.foreground;
    colour.setAlphaF(0.22f);
    QPalette palette = badge_->palette();
    palette.setColor(QPalette::WindowText, colour);
    badge_->setPalette(palette);
    badge_->setText(text);
    badge_->setVisible(!text.isEmpty());
    // The label is sized to its new text before it is moved, because its position is counted from
    // the right edge.
    badge_->adjustSize();
    badge_->move(width() - 22 - badge_->width(), 10);
}

std::optional<std::string> HostTerminalView::jobName() const {
    if (!session || !links.foreground) return std::nullopt;
    return links.foreground(*session);
}

void HostTerminalView::titleChanged() {
    updateBadge();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    Q_EMIT hostTitleChanged();
}

void HostTerminalView::directoryChanged(const std::optional<std::string>& report) {
    if (!report) return;
    auto folder = TerminalText::reportedFolder(*report, localHostName().toStdString());
    // Another machine's folder means nothing here.
    if (!folder) return;
    cwd = *folder;
    updateBadge();
    Q_EMIT folderChanged();
}

void HostTerminalView::openLink(const std::string& text) {
    // linkTarget alone decides what may be done with the text, using the pane's folder and this
    // machine's name; the switch just carries the decision out, and a refusal is heard as a beep.
    auto target = TerminalText::linkTarget(text, cwd, localHostName().toStdString());
    switch (target.action) {
    case TerminalText::LinkTarget::OpenAddress:
        QDesktopServices::openUrl(QUrl(QString::fromStdString(target.target)));
        break;
    case TerminalText::LinkTarget::OpenFile:
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(target.target)));
        break;
    case TerminalText::LinkTarget::RevealFile:
        revealItem(target.target);
        break;
    case TerminalText::LinkTarget::Refuse:
        QApplication::beep();
        break;
    }
}

void HostTerminalView::copyToClipboard(const std::string& bytes, bool primary) {
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Bytes that are not valid UTF-8 turn into replacement characters, so converting back gives
    // something different and the clipboard is left as it was.
    if (text.toUtf8() != QByteArray::fromStdString(bytes)) return;  // not UTF-8
    QApplication::clipboard()->setText(text, primary ? QClipboard::Selection : QClipboard::Clipboard);
}

std::optional<std::string> HostTerminalView::clipboardData() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

// ---- actions ----

void HostTerminalView::clearBuffer() {
    // Unlike the program's own clear command below, this also forgets the marks and sends a form
    // feed, the byte of Ctrl+L, which line-editing shells commonly answer by drawing their prompt
    // again.
    terminal_.reset();
    marks.clear();
    scrollOffset_ = 0;
    selection_.reset();
    if (session && links.input) links.input(*session, "\x0c");
    invalidateAccessibility();
    update();
}

void HostTerminalView::biggerFont() {
    fontDelta += 1;
    applyLook(look_);
}

void HostTerminalView::smallerFont() {
    // The limit applies to the resulting size and not to the zoom step, so it holds for any
    // starting font. Repeated calls at the limit leave fontDelta unchanged.
    if (font_.pointSizeF() <= 7) return;
    fontDelta -= 1;
    applyLook(look_);
}

void HostTerminalView::actualSizeFont() {
    fontDelta = 0;
    applyLook(look_);
}

void HostTerminalView::paste() {
    std::optional<std::string> text = clipboardData();
    if (!text) return;
    if (links.pasted) links.pasted(*text);
    pasteText(QString::fromStdString(*text));
}

void HostTerminalView::pasteText(const QString& text) {
    if (text.isEmpty()) return;
    // Typing and pasting bring the view back to the live screen, where the result will appear.
    scrollTo(0);
    sendInput(TerminalText::pasteBytes(text.toStdString(), terminal_.modes().bracketedPaste));
}

void HostTerminalView::typeText(const QString& text) {
    if (text.isEmpty()) return;
    scrollTo(0);
    // Passing false leaves out the bracketed-paste markers even when the program has turned them
    // on, so the text reaches it as if typed.
    sendInput(TerminalText::pasteBytes(text.toStdString(), false));
}

void HostTerminalView::handleCommandMark(std::string_view payload) {
    // The absolute row stays valid as output pushes the line into the scrollback, which a row
    // counted from the top of the screen would not.
    long row = terminal_.topRow() + terminal_.cursorRow();
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Marks are recorded during a replay too, so jumps and copies work on a restored screen; just
    // the notice about a finished command is held back.
    std::optional<PaneMarks::Finished> finished = marks.handle(payload, row, now);
    // Told only while the owner looks elsewhere.
    if (finished && !replaying_ && !(window()->isActiveWindow() && QApplication::applicationState() == Qt::ApplicationActive) &&
        links.notice)
        links.notice(hostTitle, PaneMarks::finishedText(*finished));
}

void HostTerminalView::handlePrivateCommand(std::string_view payload) {
    // Mark, folder, badge and cursor commands also take effect during a replay, since they rebuild
    // the pane's state. The ones that reach for the user's attention or the focus are skipped
    // then.
    PanePrivateCommand command = PanePrivateCommand::read(payload);
    switch (command.kind) {
    case PanePrivateCommand::Kind::none: break;
    case PanePrivateCommand::Kind::setMark: marks.setMark(terminal_.topRow() + terminal_.cursorRow()); break;
    case PanePrivateCommand::Kind::currentDir:
        cwd = command.value;
        updateBadge();
        Q_EMIT folderChanged();
        break;
    case PanePrivateCommand::Kind::badgeFormat:
        badgeFormat = command.value;
        updateBadge();
        break;
    case PanePrivateCommand::Kind::requestAttention:
        if (!replaying_) requestAttention(command.value);
        break;
    case PanePrivateCommand::Kind::stealFocus:
        if (!replaying_) stealFocus();
        break;
    case PanePrivateCommand::Kind::clearScrollback:
        // Marks stay; those whose rows went take no part in jumps and copies. Nothing goes
        // to the session.
        terminal_.reset();
        scrollOffset_ = 0;
        selection_.reset();
        invalidateAccessibility();
        update();
        break;
    case PanePrivateCommand::Kind::cursorShape:
        if (command.shape) {
            programCursor_ = command.shape;
            update();
        }
        break;
    }
}

void HostTerminalView::requestAttention(const std::string& value) {
    // The toolkit cannot take a request back: the window's hint stays until it is activated.
    attentionOpen_ = false;
    // "no" ends here with the flag cleared. "once" asks for an alert of attentionMoment and leaves
    // the flag clear; other values pass 0 as the duration and leave it set.
    if (value == "no") return;
    if (links.alert) links.alert(value == "once" ? attentionMoment : 0);
    attentionOpen_ = value != "once";
}

void HostTerminalView::stealFocus() {
    // Never from another program the owner may be typing in.
    if (QApplication::activeWindow() == nullptr) return;
    QWidget* top = window();
    top->raise();
    top->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void HostTerminalView::jumpToMark(bool next) {
    std::optional<long> row = marks.jump(next, firstShownRow(), terminal_.firstRow());
    if (!row) {
        QApplication::beep();
        return;
    }
    // The offset that puts the mark's row at the top of the view. With the top row at 500, a mark
    // at 480 gives 20; a mark at 510 is already on the live screen, gives -10 and is clamped to 0.
    long offset = terminal_.topRow() - *row;
    scrollTo(static_cast<int>(std::clamp(offset, 0L, terminal_.topRow() - terminal_.firstRow())));
}

void HostTerminalView::copyLastOutput() {
    std::optional<std::pair<long, long>> rows = marks.lastOutput(terminal_.firstRow());
    if (!rows) {
        QApplication::beep();
        return;
    }
    // Both ends of the range are included: it runs from the first column of the first row to the
    // last column of the last one.
    copyToClipboard(Term::rangeText(terminal_, Term::CellRange{{rows->first, 0}, {rows->second, terminal_.cols() - 1}}));
}

void HostTerminalView::copySelection() {
    if (auto range = selection()) copyToClipboard(Term::rangeText(terminal_, *range));
}

void HostTerminalView::showFindBar() {
    // Built on first use and kept for later. The view is its parent, so Qt deletes it along with
    // the view.
    if (findBar_ == nullptr) {
        findBar_ = new PaneFindBar(this);
        connect(findBar_, &PaneFindBar::findRequested, this, [this](const QString& text, bool backwards) {
            findBar_->setFound(find(text, backwards));
        });
        connect(findBar_, &PaneFindBar::closed, this, [this] {
            findBar_->hide();
            setFocus();
        });
    }
    findBar_->adjustSize();
    findBar_->move(width() - findBar_->width() - 8, 0);
    findBar_->show();
    findBar_->raise();
    findBar_->field()->setFocus();
    findBar_->field()->selectAll();
}

bool HostTerminalView::find(const QString& text, bool backwards) {
    if (text.isEmpty()) return false;
    // Search starts from the first row shown, or from the selection when there is one. Going
    // forward starts one column after its beginning, so the same match is not found again; going
    // backwards starts at its beginning. Backwards without a selection starts just below the live
    // screen, so the newest text is searched first.
    Term::CellPoint from{firstShownRow(), 0};
    if (auto current = selection()) {
        from = backwards ? current->first : Term::CellPoint{current->first.row, current->first.column + 1};
    } else if (backwards) {
        from = {terminal_.topRow() + terminal_.rows(), 0};
    }
    auto found = Term::findText(terminal_, text.toStdString(), from, backwards, true);
    if (!found) return false;
    selectRange(*found);
    // The view moves just when the match lies outside it, and then places it near the middle. With
    // 24 rows, the top row at 500 and a match at 300, the offset is 500 - (300 - 12) = 212, so the
    // view starts at 288.
    long top = firstShownRow();
    if (found->first.row < top || found->first.row >= top + terminal_.rows())
        scrollTo(static_cast<int>(std::clamp<long>(terminal_.topRow() - (found->first.row - terminal_.rows() / 2), 0,
                                                   static_cast<long>(terminal_.historySize()))));
    update();
    return true;
}

std::optional<Term::CellRange> HostTerminalView::selection() const {
    if (!selection_) return std::nullopt;
    // Anchor, head and unit are what is stored; the cells are worked out on each request, so a
    // selection by words or lines covers whole units while the head is dragged.
    return Term::selectedCells(terminal_, *selection_);
}

void HostTerminalView::selectRange(const Term::CellRange& range) {
    selection_ = Term::Selection{range.first, range.last, Term::Selection::Cells};
    update();
}

void HostTerminalView::scrollTo(int offset) {
    // Callers may pass values out of range, as paging past either end does. The alternate screen
    // is shown without scrollback, so the offset is forced to 0 there before the test for a
    // change.
    offset = std::clamp(offset, 0, static_cast<int>(terminal_.historySize()));
    if (terminal_.alternateActive()) offset = 0;
    if (offset == scrollOffset_) return;
    scrollOffset_ = offset;
    invalidateAccessibility();
    update();
}

// ---- geometry ----

void HostTerminalView::relayout() {
    int cols = std::max(2, static_cast<int>(width() / cell_.width()));
    int rows = std::max(1, static_cast<int>(height() / cell_.height()));
    if (width() <= 0 || height() <= 0) return;
    badge_->move(width() - 22 - badge_->width(), 10);
    if (findBar_ != nullptr) findBar_->move(width() - findBar_->width() - 8, 0);
    // Only a new grid size is passed on. With cells 10 wide, going from 803 to 807 stays at 80
    // columns, and the session is not told of a resize that changes nothing for it.
    if (cols == terminal_.cols() && rows == terminal_.rows()) return;
    terminal_.resize(cols, rows);
    // Resizing can change how many rows the history holds, and an offset beyond it would point at
    // rows that do not exist.
    scrollOffset_ = std::min(scrollOffset_, static_cast<int>(terminal_.historySize()));
    invalidateAccessibility();
    sendResize(cols, rows);
}

void HostTerminalView::resizeEvent(QResizeEvent*) { relayout(); }

// A position outside the widget, as in a drag past its edge, is clamped to the nearest cell. The
// row returned is absolute, so it keeps naming the same line when the view scrolls.
Term::CellPoint HostTerminalView::cellAt(QPointF position) const {
    int column = std::clamp(static_cast<int>(position.x() / cell_.width()), 0, terminal_.cols() - 1);
    int row = std::clamp(static_cast<int>(position.y() / cell_.height()), 0, terminal_.rows() - 1);
    return {firstShownRow() + row, column};
}

// ---- painting ----

void HostTerminalView::paintEvent(QPaintEvent*) {
    ++paints_;
    refillPaintTokens();
    // Paints that Qt starts by itself, such as after the window is uncovered, spend a token as
    // well. The count stops at zero so that they cannot build up a debt.
    paintTokens_ = std::max(0.0, paintTokens_ - 1);
    QPainter painter(this);
    painter.fillRect(rect(), look_.background);
    painter.setFont(font_);
    paintCells(painter);
    // The cursor's row is counted from the live screen, so in a scrolled view it would be drawn
    // over the wrong line.
    if (scrollOffset_ == 0) paintCursor(painter);
}

// Backgrounds first, cell by cell; then the glyphs, gathered by font and colour over the
// whole pane so each group is drawn at once at its cells' places; then characters that
// carry combining marks or have no glyph of their own (drawn as text), then line-drawing
// characters (BoxDrawing.hpp) and the lines of underlined, struck and linked cells.
void HostTerminalView::paintCells(QPainter& painter) {
    struct Batch {
        int font;
        QRgb colour;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    struct Text {
        QPointF at;
        QString text;
        QColor colour;
        bool bold;
        bool italic;
    };
    std::vector<Batch> batches;
    std::unordered_map<std::uint64_t, std::size_t> batchOf;
    std::vector<Text> texts;
    std::vector<std::pair<QRectF, QColor>> lines;
    struct Box {
        QRectF cell;
        BoxDrawing::Arms arms;
        QColor colour;
    };
    std::vector<Box> boxes;

    const std::optional<Term::CellRange> selected = selection();
    const long top = firstShownRow();
    const int cols = terminal_.cols();
    const double cw = cell_.width();
    const double ch = cell_.height();
    for (int shown = 0; shown < terminal_.rows(); ++shown) {
        const long row = top + shown;
        const double y = shown * ch;
        int column = 0;
        terminal_.forEachCell(row, [&](const Term::CellView& v) {
            // The column is counted before the test, so the zero-width cells that belong to a wide
            // character still take their place and later cells keep their right position.
            const int at = column++;
            if (at >= cols || v.width == 0) return;
            const Term::CellAttr& a = v.attr;
            QColor fg = a.fg.kind == Term::Colour::Default ? look_.foreground : cellColour(look_, a.fg);
            bool bgSet = a.bg.kind != Term::Colour::Default;
            QColor bg = bgSet ? cellColour(look_, a.bg) : look_.background;
            // Bold text in one of the eight basic colours uses the bright one instead: index 1
            // becomes 9. This comes before the swap for inverse cells, so there the bright colour
            // becomes the background.
            if (a.has(Term::Bold) && a.fg.kind == Term::Colour::Palette && a.fg.index() < 8)
                fg = look_.palette[static_cast<std::size_t>(a.fg.index() + 8)];
            // The order of these steps matters. Inverse swaps the colours first, Dim then moves
            // the text halfway towards the background it really has, and Hidden takes that same
            // background. The selection comes last and replaces just the background.
            if (a.has(Term::Inverse)) {
                std::swap(fg, bg);
                bgSet = true;
            }
            if (a.has(Term::Dim))
                fg = QColor::fromRgbF((fg.redF() + bg.redF()) / 2, (fg.greenF() + bg.greenF()) / 2, (fg.blueF() + bg.blueF()) / 2);
            if (a.has(Term::Hidden)) fg = bg;
            if (selected && selected->contains({row, at})) {
                bg = look_.selection;
                bgSet = true;
            }
            const double x = at * cw;
            const double w = v.width * cw;
            // Backgrounds are painted at once while glyphs wait until the loops end, so a glyph
            // that reaches beyond its cell is not covered by its neighbour's background.
            if (bgSet) painter.fillRect(QRectF(x, y, w, ch), bg);
            if (a.has(Term::Underline) || a.link() != 0) lines.emplace_back(QRectF(x, y + underlineY_, w, lineWidth_), fg);
            if (a.has(Term::Strikethrough)) lines.emplace_back(QRectF(x, y + strikeY_, w, lineWidth_), fg);
            if (v.ch == 0 || v.ch == U' ' || a.has(Term::Hidden)) return;
            const bool bold = a.has(Term::Bold);
            const bool italic = a.has(Term::Italic);
            // a line-drawing character spans its whole cell
            if (v.marks.empty())
                if (const std::optional<BoxDrawing::Arms> arms = BoxDrawing::armsOf(v.ch)) {
                    boxes.push_back({QRectF(x, y, w, ch), *arms, fg});
                    return;
                }
            // the character and its combining marks, each a glyph; text when one has none
            const PaneGlyphs::Glyph& g = glyphs_.glyph(v.ch, bold, italic);
            // One missing mark sends the whole cell to drawText, where Qt can use fallback fonts
            // and place the marks itself. `g` is used again after the marks are looked up, so the
            // glyph cache must keep its entries in place while it grows.
            bool whole = g.font >= 0;
            for (char32_t m : v.marks) whole = whole && glyphs_.glyph(m, bold, italic).font >= 0;
            if (!whole) {
                std::string utf8;
                Term::appendUtf8(utf8, v.ch);
                for (char32_t m : v.marks) Term::appendUtf8(utf8, m);
                texts.push_back({QPointF(x, y + ascent_), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
                                 fg, bold, italic});
                return;
            }
            // a glyph narrower or wider than its cells sits in their middle
            const double gx = x + ((g.advance > w || v.width == 2) ? (w - g.advance) / 2 : 0);
            auto place = [&](const PaneGlyphs::Glyph& glyph, double at) {
                // The font's index fills the upper 32 bits and the colour the lower 32, so two
                // glyphs share a batch exactly when both agree. try_emplace offers the next free
                // index and stores it just for a new key.
                const std::uint64_t key = (std::uint64_t(static_cast<std::uint32_t>(glyph.font)) << 32) | fg.rgba();
                auto [it, added] = batchOf.try_emplace(key, batches.size());
                if (added) batches.push_back({glyph.font, fg.rgba(), {}, {}});
                Batch& b = batches[it->second];
                b.indexes.push_back(glyph.index);
                b.positions.push_back(QPointF(at, y + ascent_));
            };
            place(g, gx);
            // a mark of no width of its own reaches back over the glyph before its place; one
            // as wide as a cell (monospaced fonts) is drawn over its cell
            for (char32_t m : v.marks) {
                const PaneGlyphs::Glyph& mark = glyphs_.glyph(m, bold, italic);
                place(mark, mark.advance > 0 ? gx : gx + g.advance);
            }
        });
        // a selected stretch past the row's written cells still shows
        if (selected)
            for (int c = column; c < cols; ++c)
                if (selected->contains({row, c})) painter.fillRect(QRectF(c * cw, y, cw, ch), look_.selection);
    }
    for (const Batch& b : batches) {
        // The positions are already baseline points in the widget, so the run is drawn from the
        // origin.
        QGlyphRun run;
        run.setRawFont(glyphs_.font(b.font));
        run.setGlyphIndexes(b.indexes);
        run.setPositions(b.positions);
        painter.setPen(QColor::fromRgba(b.colour));
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    for (const Text& t : texts) {
        QFont styled = font_;
        styled.setBold(t.bold);
        styled.setItalic(t.italic);
        painter.setFont(styled);
        painter.setPen(t.colour);
        painter.drawText(t.at, t.text);
    }
    painter.setFont(font_);
    for (const Box& b : boxes) BoxDrawing::draw(painter, b.cell, b.arms, b.colour, lineWidth_);
    for (const auto& [rect, colour] : lines) painter.fillRect(rect, colour);
}

// A shape set through the terminal's modes wins, then one from the private command, then the
// look's own setting.
Term::CursorShape HostTerminalView::cursorShape() const {
    Term::CursorShape shape = terminal_.modes().cursorShape;
    if (shape != Term::CursorShape::Default) return shape;
    return programCursor_.value_or(look_.cursorShape);
}

void HostTerminalView::paintCursor(QPainter& painter) {
    if (!terminal_.modes().cursorVisible) return;
    Term::CursorShape shape = cursorShape();
    if (blinking(shape) && hasFocus() && !blinkOn_) return;
    QRectF cell(terminal_.cursorColumn() * cell_.width(), terminal_.cursorRow() * cell_.height(), cell_.width(),
                cell_.height());
    painter.setPen(look_.cursor);
    // Without focus the cursor is a still outline whatever its shape. The half-unit inset puts the
    // one-pixel pen inside the cell, so the outline does not spill into its neighbours.
    if (!hasFocus()) {
        painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    switch (shape) {
    case Term::CursorShape::Default:
    case Term::CursorShape::BlinkingBlock:
    case Term::CursorShape::SteadyBlock: {
        // the character under the cursor, in the background colour
        std::string text;
        int column = 0;
        terminal_.forEachCell(terminal_.topRow() + terminal_.cursorRow(), [&](const Term::CellView& v) {
            // The count goes up before the other tests, so skipped cells are counted too. A blank
            // cell leaves `text` empty and gets just the block; a wide character widens the block
            // to both of its columns.
            if (column++ != terminal_.cursorColumn() || v.ch == 0 || v.width == 0) return;
            Term::appendUtf8(text, v.ch);
            for (char32_t m : v.marks) Term::appendUtf8(text, m);
            if (v.width == 2) cell.setWidth(2 * cell_.width());
        });
        painter.fillRect(cell, look_.cursor);
        if (!text.empty()) {
            painter.setPen(look_.background);
            painter.setFont(font_);
            painter.drawText(QPointF(cell.x(), cell.y() + ascent_), QString::fromStdString(text));
        }
        break;
    }
    case Term::CursorShape::BlinkingUnderline:
    case Term::CursorShape::SteadyUnderline:
        painter.fillRect(QRectF(cell.x(), cell.bottom() - 2, cell.width(), 2), look_.cursor);
        break;
    case Term::CursorShape::BlinkingBar:
    case Term::CursorShape::SteadyBar:
        painter.fillRect(QRectF(cell.x(), cell.y(), 2, cell.height()), look_.cursor);
        break;
    }
}

// ---- keyboard ----

bool HostTerminalView::focusNextPrevChild(bool) { return false; }

void HostTerminalView::focusInEvent(QFocusEvent* event) {
    // Starts in the visible phase, so the cursor shows as soon as the pane has focus instead of
    // after a blink.
    blinkOn_ = true;
    blinkTimer_.start();
    update();
    QWidget::focusInEvent(event);
}

void HostTerminalView::focusOutEvent(QFocusEvent* event) {
    blinkTimer_.stop();
    update();
    QWidget::focusOutEvent(event);
}

void HostTerminalView::showAccessibilityMenu() {
    const TerminalText::Screen& screen = accessibilityScreen();
    const double line = static_cast<double>(screen.cursorLine());
    const int rows = terminal_.rows() < 2 ? 1 : terminal_.rows();
    const QPoint at(20, static_cast<int>(height() * (line + 1) / rows));
    QPointer<HostTerminalView> self(this);
    QTimer::singleShot(0, this, [self, at] {
        if (self && self->links.contextMenu) self->links.contextMenu(self->mapToGlobal(at));
    });
}

void HostTerminalView::keyPressEvent(QKeyEvent* event) {
    // The mask drops flags such as the keypad's, which would otherwise make the exact comparisons
    // below fail.
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (key == Qt::Key_C) return copySelection();
        if (key == Qt::Key_V) return paste();
        if (key == Qt::Key_F) return showFindBar();
    }
    // The Menu key, which terminal programs are not sent; Shift+F10 stays theirs.
    if (mods == Qt::NoModifier && key == Qt::Key_Menu) return showAccessibilityMenu();
    if (mods == Qt::ShiftModifier) {
        if (key == Qt::Key_Insert) return paste();
        // A page is one row less than the screen, so one line stays visible as a guide: 24 rows
        // scroll by 23. scrollTo handles both ends.
        if (key == Qt::Key_PageUp) return scrollTo(scrollOffset_ + terminal_.rows() - 1);
        if (key == Qt::Key_PageDown) return scrollTo(scrollOffset_ - terminal_.rows() + 1);
    }
    auto press = terminalKey(*event);
    if (!press) {
        // Text the keyboard composed (dead keys and the like).
        if (!event->text().isEmpty() && event->text()[0] >= QChar(0x20)) sendInput(event->text().toStdString());
        return;
    }
    Term::KeyModes modes{terminal_.modes().applicationCursor, terminal_.modes().applicationKeypad, look_.optionAsMeta};
    std::string bytes = Term::keyBytes(*press, modes);
    // A key that produces no bytes leaves a scrolled view where it is; just real input returns it
    // to the live screen.
    if (bytes.empty()) return;
    scrollTo(0);
    blinkOn_ = true;
    sendInput(bytes);
}

void HostTerminalView::inputMethodEvent(QInputMethodEvent* event) {
    // Just committed text is sent; what the input method is still composing does not reach the
    // session.
    if (!event->commitString().isEmpty()) sendInput(event->commitString().toStdString());
    event->accept();
}

QVariant HostTerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Input methods use this rectangle to place their candidate window next to the cursor.
    if (query == Qt::ImCursorRectangle)
        return QRectF(terminal_.cursorColumn() * cell_.width(), terminal_.cursorRow() * cell_.height(), cell_.width(),
                      cell_.height())
            .toRect();
    if (query == Qt::ImFont) return font_;
    return QWidget::inputMethodQuery(query);
}

// ---- mouse ----

bool HostTerminalView::reportsMouse(const QMouseEvent* event) const {
    // Holding Shift keeps the mouse for the view, so text can be selected while a program tracks
    // the mouse.
    return terminal_.modes().mouse != Term::MouseTracking::Off && !event->modifiers().testFlag(Qt::ShiftModifier);
}

void HostTerminalView::sendMouse(int button, QPointF position, bool press, bool motion, Qt::KeyboardModifiers modifiers) {
    Term::CellPoint cell = cellAt(position);
    int row = static_cast<int>(cell.row - firstShownRow()) + 1;
    int column = cell.column + 1;
    // The button's number also carries the modifiers and motion as added bits. A Ctrl+left press
    // at column 5, row 3 has code 16 and is sent as ESC [ < 16 ; 5 ; 3 M, or in the old form as
    // ESC [ M and the bytes 48, 37 and 35.
    int code = button;
    if (motion) code += 32;
    if (modifiers.testFlag(Qt::ShiftModifier)) code += 4;
    if (modifiers.testFlag(Qt::AltModifier)) code += 8;
    if (modifiers.testFlag(Qt::ControlModifier)) code += 16;
    std::string bytes;
    if (terminal_.modes().sgrMouse) {
        bytes = "\x1b[<" + std::to_string(code) + ';' + std::to_string(column) + ';' + std::to_string(row) +
                (press ? 'M' : 'm');
    } else {
        // The old form does not say which button was released: the low two bits become 3 and the
        // modifiers stay, so Ctrl with the right button turns from 18 into 19.
        if (!press) code = (code & ~3) | 3;
        // Each value is sent as one byte with 32 added, and 223 + 32 = 255 is the largest that
        // fits.
        if (column > 223 || row > 223) return;  // the old form cannot name it
        bytes = "\x1b[M";
        bytes += static_cast<char>(32 + code);
        bytes += static_cast<char>(32 + column);
        bytes += static_cast<char>(32 + row);
    }
    sendInput(bytes);
}

void HostTerminalView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (reportsMouse(event)) {
        int button = event->button() == Qt::LeftButton ? 0 : event->button() == Qt::MiddleButton ? 1 : 2;
        // Kept so that motion and release reports name the button that was pressed; -1 means none
        // is down.
        mouseButtonDown_ = button;
        lastMouseCell_ = cellAt(event->position());
        sendMouse(button, event->position(), true, false, event->modifiers());
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    // The secondary button, while the program does not take the mouse (or with Shift).
    if (event->button() == Qt::RightButton) {
        if (links.contextMenu) links.contextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    Term::CellPoint cell = cellAt(event->position());
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // When there is no text under the pointer, Ctrl+click falls through and starts a selection
        // like a plain click.
        std::string link = linkTextAt(cell);
        if (!link.empty()) {
            openLink(link);
            return;
        }
    }
    // Anchor and head start on the same cell. If the pointer has not left it by the release,
    // mouseReleaseEvent takes this for a click and clears the selection.
    selection_ = Term::Selection{cell, cell, Term::Selection::Cells};
    selecting_ = true;
    update();
}

void HostTerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends a double click in place of the second press, so it is passed on as a press; a
    // program that tracks the mouse would otherwise miss one.
    if (reportsMouse(event) || event->button() != Qt::LeftButton) return mousePressEvent(event);
    Term::CellPoint cell = cellAt(event->position());
    bool again = selection_ && selection_->unit == Term::Selection::Words;
    selection_ = Term::Selection{cell, cell, again ? Term::Selection::Lines : Term::Selection::Words};
    selecting_ = true;
    update();
}

void HostTerminalView::mouseMoveEvent(QMouseEvent* event) {
    if (reportsMouse(event)) {
        Term::CellPoint cell = cellAt(event->position());
        // Motion is reported per cell, so small movements inside one cell send nothing.
        if (cell == lastMouseCell_) return;
        lastMouseCell_ = cell;
        // Motion with a button held is reported in both motion modes, and motion without one just
        // in AnyMotion, where 3 stands for no button and is sent as 3 + 32 = 35.
        auto tracking = terminal_.modes().mouse;
        if (mouseButtonDown_ >= 0 && (tracking == Term::MouseTracking::ButtonMotion || tracking == Term::MouseTracking::AnyMotion))
            sendMouse(mouseButtonDown_, event->position(), true, true, event->modifiers());
        else if (mouseButtonDown_ < 0 && tracking == Term::MouseTracking::AnyMotion)
            sendMouse(3, event->position(), true, true, event->modifiers());
        return;
    }
    if (!selecting_ || !selection_) return;
    selection_->head = cellAt(event->position());
    update();
}

void HostTerminalView::mouseReleaseEvent(QMouseEvent* event) {
    if (reportsMouse(event) && mouseButtonDown_ >= 0) {
        // Plain Press tracking covers presses alone, so the release is not sent, though the button
        // is still forgotten.
        if (terminal_.modes().mouse != Term::MouseTracking::Press)
            sendMouse(mouseButtonDown_, event->position(), false, false, event->modifiers());
        mouseButtonDown_ = -1;
        return;
    }
    mouseButtonDown_ = -1;
    if (!selecting_) return;
    selecting_ = false;
    // This applies to selection by cells; by words or lines, equal ends still cover a whole word
    // or line.
    if (selection_ && selection_->unit == Term::Selection::Cells && selection_->anchor == selection_->head) {
        selection_.reset();
        update();
        return;
    }
    // A finished selection goes to the mouse selection, for the middle button to paste; the
    // ordinary clipboard changes just through an explicit copy.
    if (auto range = selection()) copyToClipboard(Term::rangeText(terminal_, *range), true);
}

void HostTerminalView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a common wheel, which makes three steps; a delta under 40
    // rounds to zero and does nothing.
    int steps = event->angleDelta().y() / 40;
    if (steps == 0) return;
    // The mode is tested directly and not through reportsMouse, so the wheel goes to the program
    // even with Shift held. Each step is sent as a press of button 64 for up or 65 for down, with
    // no release.
    if (terminal_.modes().mouse != Term::MouseTracking::Off) {
        for (int i = 0; i < std::abs(steps); ++i) sendMouse(steps > 0 ? 64 : 65, event->position(), true, false, event->modifiers());
        return;
    }
    // The alternate screen has no scrollback to move through, so each step becomes an arrow key,
    // which lets pagers and editors scroll: one notch up sends Up three times.
    if (terminal_.alternateActive()) {
        Term::KeyPress press{steps > 0 ? Term::Key::Up : Term::Key::Down};
        Term::KeyModes modes{terminal_.modes().applicationCursor, false, false};
        for (int i = 0; i < std::abs(steps); ++i) sendInput(Term::keyBytes(press, modes));
        return;
    }
    scrollTo(scrollOffset_ + steps);
}

std::string HostTerminalView::linkTextAt(Term::CellPoint point) const {
    int column = 0;
    int link = 0;
    terminal_.forEachCell(point.row, [&](const Term::CellView& v) {
        if (column++ == point.column) link = v.attr.link();
    });
    if (link != 0) return terminal_.linkAddress(link);
    // An address or path written out: the word under the pointer.
    Term::CellRange word = Term::selectedCells(terminal_, Term::Selection{point, point, Term::Selection::Words});
    // Punctuation that ends a sentence is not part of the address: "notes.txt," gives "notes.txt".
    std::string text = Term::rangeText(terminal_, word);
    while (!text.empty() && std::string_view(".,:;!?").find(text.back()) != std::string_view::npos) text.pop_back();
    return text;
}

// ---- accessibility ----

const TerminalText::Screen& HostTerminalView::accessibilityScreen() {
    // The text is built on demand and kept until invalidateAccessibility drops it, so the returned
    // reference must not be held past the next change.
    if (axScreen_) return *axScreen_;
    std::vector<std::string> lines;
    long top = firstShownRow();
    for (int r = 0; r < terminal_.rows(); ++r) lines.push_back(terminal_.lineText(top + r));
    // Counted from the first row shown. With 24 rows, the view 10 rows back and the cursor on row
    // 20, this is 30, outside the view, and the prefix then stays empty.
    long cursorRow = terminal_.topRow() + terminal_.cursorRow() - top;
    std::string prefix;
    if (terminal_.cursorColumn() >= 1 && cursorRow >= 0 && cursorRow < terminal_.rows()) {
        int column = 0;
        terminal_.forEachCell(top + cursorRow, [&](const Term::CellView& v) {
            int at = column++;
            if (at >= terminal_.cursorColumn() || v.width == 0) return;
            // Unwritten cells before the cursor count as spaces, so the prefix keeps the cursor's
            // distance from the start of the line.
            Term::appendUtf8(prefix, v.ch == 0 ? U' ' : v.ch);
            for (char32_t m : v.marks) Term::appendUtf8(prefix, m);
        });
    }
    axScreen_ = TerminalText::screen(lines, cursorRow, prefix);
    return *axScreen_;
}

void HostTerminalView::invalidateAccessibility() {
    // The cached text goes at once, but the announcement waits 300 ms and covers the changes made
    // meanwhile, so a stream of output does not flood a screen reader.
    axScreen_.reset();
    if (axNotifyPending_) return;
    axNotifyPending_ = true;
    QTimer::singleShot(300, this, &HostTerminalView::postAccessibilityChange);
}

void HostTerminalView::postAccessibilityChange() {
    // Cleared before the signal, so a change made by a listener schedules a new announcement
    // instead of being lost.
    axNotifyPending_ = false;
    Q_EMIT accessibilityChanged();
    // Nothing is built while no assistive technology listens.
    if (!QAccessible::isActive()) return;
    const TerminalText::Screen& screen = accessibilityScreen();
    QString text = QString::fromStdString(screen.text);
    QAccessibleTextUpdateEvent changed(this, 0, axPostedText_, text);
    QAccessible::updateAccessibility(&changed);
    // The text last announced is kept as the "before" of the next update event, which needs both
    // the old text and the new.
    axPostedText_ = text;
    QAccessibleTextCursorEvent cursor(this, static_cast<int>(screen.cursor));
    QAccessible::updateAccessibility(&cursor);
}
