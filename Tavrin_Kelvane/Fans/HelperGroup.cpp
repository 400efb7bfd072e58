/*
 * Shows the state of the privileged helper and lets the user install it, reinstall it or check it.
 * The constructor builds the widgets once; from then on refresh() derives the text, colour and
 * visible button from the controller's current state, both when the observer fires and after a
 * check. Both action buttons lead to act(), which picks the controller call by state. ping()
 * stores its answer in pingResult_ and leaves the display to refresh().
 */
#include "Tavrin_Kelvane/Fans/HelperGroup.hpp"

#include "Platform/UserDefaults.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/Symbols.hpp"
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Kind = FanController::HelperState::Kind;

// Opens the settings store anew on each call, so a changed flag takes effect at the next
// refresh(). A store that can't be opened and a flag that isn't set both count as off.
bool debugFlag() {
    std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.TavrinVantor");
    return defaults && defaults->flag("FanHelperDebug").value_or(false);
}

TavrinDesign::Symbol symbolOf(Kind kind) {
    switch (kind) {
    case Kind::notInstalled: return TavrinDesign::Symbol::circle;
    case Kind::needsApproval: return TavrinDesign::Symbol::exclamationmarkCircleFill;
    case Kind::ready: return TavrinDesign::Symbol::checkmarkCircleFill;
    case Kind::unavailable: return TavrinDesign::Symbol::xmarkCircleFill;
    }
    // Reached only by a value outside the enumerators above; it then looks like a helper that
    // isn't installed.
    return TavrinDesign::Symbol::circle;
}

}  // namespace

HelperGroup::HelperGroup(FanController& fans, QWidget* parent) : QWidget(parent), fans_(fans) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new PaneGroup(QStringLiteral("Помощник Kelvane"), this);
    outer->addWidget(group);
    group->add(paneNote(QStringLiteral("Служба с правами администратора: управляет вентиляторами, ставит лимит памяти для ИИ "
                                       "и переключает сеть по команде интернет-сторожа. Ставится паролем администратора "
                                       "и работает как служба systemd «Oskel Tavrin» (tavrin-kelvane-fan-helper)."),
                        this));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const int side = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
    // The function asks symbol() each time it is called and keeps no symbol of its own, so
    // refresh() only has to set the colour and request a repaint.
    symbol_ = new SymbolMark([this](const QRectF& box) { return TavrinDesign::symbolPath(symbol(), box); },
                             QColor(), side, this);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    state_ = new QLabel(this);
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);
    row->addWidget(state_, 1);
    row->addSpacing(8);
    push_ = new QPushButton(this);
    connect(push_, &QPushButton::clicked, this, [this] { act(); });
    row->addWidget(push_, 0, Qt::AlignTop);
    link_ = new LinkButton(QStringLiteral("Переустановить"), this);
    connect(link_, &QPushButton::clicked, this, [this] { act(); });
    row->addWidget(link_, 0, Qt::AlignTop);
    group->add(row);
    check_ = new QPushButton(QStringLiteral("Проверить связь с помощником"), this);
    connect(check_, &QPushButton::clicked, this, [this] { ping(); });
    group->add(check_);
    // The helper's answer as it came, cut after three lines.
    result_ = new QueueWidgets::WrapText(QString(), TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::caption),
                                         Tint::secondary, 3, this);
    group->add(result_);
    check_->setVisible(debugFlag());
    result_->setVisible(false);
    // Comes after every widget has been made, because refresh() uses them all without a null
    // check. The direct call below fills in the first state without waiting for a change.
    observation_ = fans_.observe([this] { refresh(); });
    refresh();
}

void HelperGroup::refresh() {
    const Kind kind = fans_.helper().kind;
    state_->setText(QString::fromStdString(FanTexts::helperLabel(fans_.helper())));
    // The secondary colour stays for notInstalled alone; the other three kinds each replace it.
    QColor colour = TavrinDesign::secondaryForeground(palette());
    if (kind == Kind::needsApproval) colour = TavrinDesign::StatusColors::orange.resolved(*this);
    if (kind == Kind::ready) colour = TavrinDesign::StatusColors::green.resolved(*this);
    if (kind == Kind::unavailable) colour = TavrinDesign::StatusColors::red.resolved(*this);
    QPalette colors = state_->palette();
    colors.setColor(QPalette::WindowText, colour);
    state_->setPalette(colors);
    symbol_->setColor(colour);
    symbol_->update();
    switch (kind) {
    case Kind::notInstalled: push_->setText(QStringLiteral("Включить…")); break;
    case Kind::needsApproval: push_->setText(QStringLiteral("Включить…")); break;
    case Kind::ready:
    case Kind::unavailable: push_->setText(QStringLiteral("Переустановить")); break;
    }
    // Exactly one of the two is shown: the link when the helper is ready, the push button in the
    // other states. action() relies on this.
    push_->setVisible(kind != Kind::ready);
    link_->setVisible(kind == Kind::ready);
    const bool debug = debugFlag();
    check_->setVisible(debug);
    // A result outlives the flag: with the flag off it is only hidden, and it returns if the flag
    // is set again.
    result_->setVisible(debug && pingResult_.has_value());
    if (pingResult_) result_->setText(*pingResult_);
}

void HelperGroup::act() {
    // Reads the state at the moment of the click, which decides the call even if the button's
    // caption was set for an earlier state.
    switch (fans_.helper().kind) {
    case Kind::notInstalled:
    case Kind::needsApproval:
        // Approval on this system is the unit being enabled, which the install does.
        fans_.registerHelper();
        break;
    case Kind::ready:
    case Kind::unavailable:
        fans_.reinstall(nullptr);
        break;
    }
}

void HelperGroup::ping() {
    // The answer may come after this widget has been destroyed. The guarded pointer is null by
    // then, and both handlers drop the answer.
    QPointer<HelperGroup> self(this);
    std::shared_ptr<FanHelperProtocol> proxy = fans_.helperProxy([self](const std::string& error) {
        if (!self) return;
        self->pingResult_ = QString::fromStdString("error: " + error);
        self->refresh();
    });
    // Without a proxy no status is asked for; pingResult_ keeps its old value unless the error
    // handler has replaced it.
    if (!proxy) return;
    proxy->status([self](std::string text) {
        // Queued on the application object, so the widgets are touched from its thread's event
        // loop, wherever the reply arrives. The test of self belongs inside the queued function,
        // since the widget can still go between posting and running.
        QMetaObject::invokeMethod(qApp, [self, text = QString::fromStdString(text)] {
            if (!self) return;
            self->pingResult_ = text;
            self->refresh();
        }, Qt::QueuedConnection);
    });
}

QWidget* HelperGroup::pingLine() const { return result_; }

QString HelperGroup::stateText() const { return state_->text(); }

TavrinDesign::Symbol HelperGroup::symbol() const { return symbolOf(fans_.helper().kind); }

// isHidden() tells whether the button itself was hidden, so the answer is right even while the
// whole pane is not on screen; isVisible() would be false then for both buttons.
QPushButton* HelperGroup::action() const { return push_->isHidden() ? static_cast<QPushButton*>(link_) : push_; }
