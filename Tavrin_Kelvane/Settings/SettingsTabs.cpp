#include "Tavrin_Kelvane/Settings/SettingsTabs.hpp"

#include "Tavrin_Kelvane/Settings/SettingsDefaults.hpp"
#include "Tavrin_Kelvane/Settings/SettingsFit.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsPaneView.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int symbolSide = 20;

}  // namespace

SettingsTabs::SettingsTabs(Monitor& monitor, bool hasFans, QWidget* parent, TerminalServices* terminals)
    : QWidget(parent), monitor_(monitor), terminals_(terminals), panes_(SettingsPanes::visible(hasFans, terminals != nullptr)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabRow_ = new QScrollArea(this);
    tabRow_->setFrameShape(QFrame::NoFrame);
    tabRow_->setWidgetResizable(true);
    tabRow_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabRow_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bar_ = new QWidget(tabRow_);
    auto* tabs = new QHBoxLayout(bar_);
    tabs->setContentsMargins(8, 6, 8, 6);
    tabs->setSpacing(2);
    tabs->addStretch(1);
    buttons_ = new QButtonGroup(this);
    buttons_->setExclusive(true);
    stack_ = new QStackedWidget(this);
    const QColor symbolColor = TavrinDesign::secondaryForeground(palette());
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        const SettingsPane pane = panes_[i];
        auto* tab = new QToolButton(bar_);
        tab->setText(qtText(SettingsPanes::title(pane)));
        tab->setAccessibleName(tab->text());
        tab->setIcon(SettingsSymbols::icon(SettingsPanes::symbol(pane), symbolColor, symbolSide, *this));
        tab->setIconSize(QSize(symbolSide, symbolSide));
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        // As wide as its title at any text size: the row scrolls rather than cut one.
        tab->setMinimumWidth(std::max(72, tab->sizeHint().width()));
        buttons_->addButton(tab, static_cast<int>(i));
        tabs->addWidget(tab);

        auto* area = new QScrollArea(stack_);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(new SettingsPaneView(pane, monitor_, terminals_));
        // A pane whose content grows or shrinks (a list that loads, options shown by a
        // switch) gets the window fitted to it again.
        area->widget()->installEventFilter(this);
        area->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        stack_->addWidget(area);
        areas_.push_back(area);
    }
    tabs->addStretch(1);
    tabRow_->setWidget(bar_);
    fitTabRow(bar_->sizeHint().width());
    layout->addWidget(tabRow_);
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider_);
    layout->addWidget(stack_, 1);
    connect(buttons_, &QButtonGroup::idClicked, this, [this](int index) { selectIndex(index); });
    // The first tab, not yet remembered: the window selects its pane next.
    buttons_->button(0)->setChecked(true);
}

void SettingsTabs::select(SettingsPane pane) {
    const SettingsPane shown = std::ranges::find(panes_, pane) != panes_.end() ? pane : SettingsPane::general;
    selectIndex(static_cast<int>(std::ranges::find(panes_, shown) - panes_.begin()));
}

void SettingsTabs::selectIndex(int index) {
    buttons_->button(index)->setChecked(true);
    stack_->setCurrentIndex(index);
    const SettingsPane pane = panes_[static_cast<std::size_t>(index)];
    // Every selection is remembered, the owner's click and the window's own alike.
    SettingsDefaults::setText("settingsPane", std::string(SettingsPanes::rawValue(pane)));
    fit(pane);
}

SettingsPane SettingsTabs::selected() const { return panes_[static_cast<std::size_t>(stack_->currentIndex())]; }

QAbstractButton* SettingsTabs::tabButton(SettingsPane pane) const {
    const auto at = std::ranges::find(panes_, pane);
    return at == panes_.end() ? nullptr : buttons_->button(static_cast<int>(at - panes_.begin()));
}

QScrollArea* SettingsTabs::scrollArea(SettingsPane pane) const {
    const auto at = std::ranges::find(panes_, pane);
    return at == panes_.end() ? nullptr : areas_[static_cast<std::size_t>(at - panes_.begin())];
}

QWidget* SettingsTabs::content(SettingsPane pane) const {
    QScrollArea* area = scrollArea(pane);
    return area ? area->widget() : nullptr;
}

QSize SettingsTabs::naturalSize(SettingsPane pane) const {
    auto* views = static_cast<SettingsPaneView*>(content(pane));
    if (!views) return {contentWidth, 0};
    views->ensurePolished();
    if (views->layout()) views->layout()->activate();
    const int width = views->neededWidth();
    const int height = views->hasHeightForWidth() ? views->heightForWidth(width) : views->sizeHint().height();
    return {width, height};
}

int SettingsTabs::chromeHeight() const {
    // What stands over the pane's scroll area, as the layouts will give it: the tab row and
    // the divider at their hints (the area takes all the stretch), with the layouts' own
    // margins and spacing, this one's and the window's around it.
    const auto margins = [](const QLayout* layout) {
        if (!layout) return 0;
        const QMargins m = layout->contentsMargins();
        return m.top() + m.bottom();
    };
    int height = tabRow_->minimumHeight() + divider_->sizeHint().height() + margins(layout());
    if (layout()) height += 2 * std::max(layout()->spacing(), 0);
    const QWidget* window = this->window();
    if (window && window != this) height += margins(window->layout());
    return height;
}

void SettingsTabs::fitTabRow(int width) {
    const int scrollBar = bar_->sizeHint().width() > width ? tabRow_->horizontalScrollBar()->sizeHint().height() : 0;
    tabRow_->setFixedHeight(bar_->sizeHint().height() + scrollBar);
}

void SettingsTabs::fitPageWidth(SettingsPane pane, int width) {
    auto* page = static_cast<SettingsPaneView*>(content(pane));
    const QScrollArea* area = scrollArea(pane);
    if (!page || !area) return;
    page->setFixedWidth(std::max(page->neededWidth(), width - area->verticalScrollBar()->sizeHint().width()));
}

void SettingsTabs::resizeEvent(QResizeEvent* event) {
    fitTabRow(event->size().width());
    fitPageWidth(selected(), event->size().width());
    QWidget::resizeEvent(event);
}

bool SettingsTabs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && !refitPending_ && watched == content(selected())) {
        refitPending_ = true;
        QTimer::singleShot(0, this, [this] {
            refitPending_ = false;
            const SettingsPane pane = selected();
            if (naturalSize(pane) != fittedNatural_) fit(pane);
        });
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsTabs::fit(SettingsPane pane) {
    QWidget* window = this->window();
    if (!window || window == this) return;
    fittedNatural_ = naturalSize(pane);
    window->setWindowTitle(qtText(SettingsPanes::title(pane)));
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const std::optional<int> screenHeight =
        screen ? std::optional<int>(screen->availableGeometry().height()) : std::nullopt;
    const QSize fitted = SettingsFit::contentSize(fittedNatural_, screenHeight);
    QScrollArea* area = scrollArea(pane);
    const int scrollBar = area ? area->verticalScrollBar()->sizeHint().width() : 0;
    // Wide enough for the pane and, where the screen's free area holds them, every tab.
    int width = fitted.width() + scrollBar;
    if (const std::optional<QRect> room = freeArea(*window))
        width = std::max(width, std::min(bar_->sizeHint().width(), room->width() - frameEdges(*window).width()));
    fitTabRow(width);
    // The page as wide as the window leaves it: no blank strip beside it where the tabs
    // widened the window.
    fitPageWidth(pane, width);
    const QSize size(width, fitted.height() + chromeHeight());
    // Qt keeps a window's top-left corner as it resizes: a taller pane moves the window up
    // as far as it must to stay on its screen. The owner may make it narrower, down to 680,
    // or to what the pane needs where a larger text needs more than its usual width.
    const auto* page = static_cast<const SettingsPaneView*>(content(pane));
    const bool grown = page && fittedNatural_.width() > page->baseWidth();
    window->setMinimumWidth(grown ? fittedNatural_.width() : SettingsFit::minimumWidth);
    keepOnScreen(*window, size);
    window->resize(size);
}
