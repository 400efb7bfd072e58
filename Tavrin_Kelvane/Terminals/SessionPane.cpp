/*
 * Connects a terminal view to the session client and the window controller. The constructor
 * installs callbacks in the view's links, through which typed bytes, size changes and queries
 * leave the view; output and resets come in by the feed methods and end in receiveOutput(). A
 * profile and scheme become a PaneLook in lookOf(), which apply() hands to the view, and the
 * colour getters read back from there.
 */
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"

#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "Tavrin_Kelvane/Terminals/PaneLook.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPaneBox.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <QFontDatabase>
#include <QPointer>

// The pane's constructor makes the view its QObject parent, so deleting the view deletes the pane;
// the caller must not delete the pane separately.
SessionPane* SessionPane::make(Terminals& terminals) { return new SessionPane(new HostTerminalView, terminals); }

SessionPane::SessionPane(HostTerminalView* view, Terminals& terminals)
    : QObject(view), TerminalPane(view->session, view->profileID, view->cwd, view->schemeOverride, view->hostTitle),
      view_(view), terminals_(terminals) {
    registerWidget(view);
    // The callbacks live in the view and may be called after the client has gone. Each one tests
    // this guarded pointer first and then does nothing or answers with no value.
    QPointer<Terminals> client(&terminals);
    view->links.input = [client](const std::string& session, std::string_view bytes) {
        if (client) client->sendInput(session, std::string(bytes));
    };
    view->links.resize = [client](const std::string& session, int cols, int rows) {
        if (!client) return;
        Term::TermMessage m = Term::controlMessage("resize", session);
        m.cols = cols;
        m.rows = rows;
        client->send(m);
    };
    view->links.foreground = [client](const std::string& session) -> std::optional<std::string> {
        if (!client) return std::nullopt;
        std::optional<Term::TermSessionInfo> info = client->sessionInfo(session);
        return info ? info->foreground : std::nullopt;
    };
    // No value means broadcasting is off or the pane has no controller, which differs from an
    // empty list. Panes of other types fail the cast and are left out. Capturing this is possible
    // because the pane, as the view's child, is destroyed only in the view's QObject destructor.
    view->links.broadcastPanes = [this]() -> std::optional<std::vector<HostTerminalView*>> {
        if (!controller || !controller->broadcast()) return std::nullopt;
        std::vector<HostTerminalView*> views;
        for (TerminalPane* p : controller->paneViews())
            if (auto* s = dynamic_cast<SessionPane*>(p)) views.push_back(s->view());
        return views;
    };
    // The parent is looked up at each signal, not stored, because the view can be put into another
    // box; a parent that is no box makes the cast null and skips the header.
    auto refresh = [this] {
        if (auto* box = qobject_cast<TerminalPaneBox*>(view_->parentWidget())) box->refreshHeader();
        if (controller) controller->paneTitleChanged(*this);
    };
    QObject::connect(view, &HostTerminalView::hostTitleChanged, this, refresh);
    QObject::connect(view, &HostTerminalView::folderChanged, this, refresh);
}

QWidget* SessionPane::widget() { return view_; }

void SessionPane::feedOutput(std::string_view bytes) { view_->receiveOutput(bytes); }

void SessionPane::feedText(std::string_view text) { view_->receiveOutput(text); }

std::pair<int, int> SessionPane::cells() const { return {view_->columns(), view_->rows()}; }

// The escape is split into two literals because "c" is a hex digit: written as one, "\x1bc" would
// be read as a single oversized character code. It travels the same path as output, which keeps it
// in sequence with the bytes around it.
void SessionPane::resetTerminal() {
    // A full reset, in order before the replay that follows.
    view_->receiveOutput("\x1b" "c");
}

// Starts from the standard look and overwrites what the profile and scheme define. It is static
// and touches no pane, so a look can be computed without a terminal.
PaneLook SessionPane::lookOf(const TerminalProfile& profile, const TerminalScheme& scheme) {
    PaneLook look = PaneLook::standard();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!profile.fontName.empty()) {
        QFont named(QString::fromStdString(profile.fontName));
        // Qt silently substitutes another font for a family that is not installed. QFontInfo
        // reports the family really used, so a mismatch keeps the system's fixed font and its even
        // columns.
        if (QFontInfo(named).family().compare(named.family(), Qt::CaseInsensitive) == 0) font = named;
    }
    // Set after the choice, so the profile's size holds for the named font and the fallback alike.
    font.setPointSizeF(profile.fontSize);
    look.font = font;
    look.lineSpacing = profile.appliedLineSpacing();
    setSchemeColours(look, scheme.ansi, scheme.foreground, scheme.background, scheme.cursor, scheme.selection);
    switch (profile.cursorStyle()) {
        case CursorStyle::blinkBlock: look.cursorShape = Term::CursorShape::BlinkingBlock; break;
        case CursorStyle::steadyBlock: look.cursorShape = Term::CursorShape::SteadyBlock; break;
        case CursorStyle::blinkUnderline: look.cursorShape = Term::CursorShape::BlinkingUnderline; break;
        case CursorStyle::steadyUnderline: look.cursorShape = Term::CursorShape::SteadyUnderline; break;
        case CursorStyle::blinkBar: look.cursorShape = Term::CursorShape::BlinkingBar; break;
        case CursorStyle::steadyBar: look.cursorShape = Term::CursorShape::SteadyBar; break;
    }
    look.optionAsMeta = profile.optionAsMeta;
    // Clamped as a 64-bit value before the cast: 5,000,000,000 becomes 1,000,000 and -1 becomes 0,
    // where narrowing first could turn a large count into an unrelated one.
    look.scrollbackLines = static_cast<int>(std::clamp<std::int64_t>(profile.scrollbackLines, 0, 1'000'000));
    look.badgeFormat = QString::fromStdString(profile.badge);
    return look;
}

void SessionPane::apply(const TerminalProfile& profile, const TerminalScheme& scheme) {
    profileID = profile.id;
    view_->applyLook(lookOf(profile, scheme));
    // The surrounding box is repainted too, after the view has its new look.
    if (auto* box = qobject_cast<TerminalPaneBox*>(view_->parentWidget())) box->update();
}

void SessionPane::titleChanged() { view_->titleChanged(); }

void SessionPane::invalidateAccessibility() { view_->invalidateAccessibility(); }

namespace {
// Converts to RGB first, as a QColor may hold another colour model; alpha is dropped.
Rgb paneRgb(const QColor& c) {
    QColor r = c.toRgb();
    return Rgb{static_cast<std::uint8_t>(r.red()), static_cast<std::uint8_t>(r.green()), static_cast<std::uint8_t>(r.blue())};
}
}  // namespace

Rgb SessionPane::backgroundColor() const { return paneRgb(view_->look().background); }
Rgb SessionPane::foregroundColor() const { return paneRgb(view_->look().foreground); }
