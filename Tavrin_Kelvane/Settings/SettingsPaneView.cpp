/*
 * Builds the page of one settings pane as a vertical stack of views and takes its width from them.
 * The constructor sets margins and spacing, lets addViews fill the stack for the pane, then fixes
 * the width to neededWidth, which reads the layout and so has to come after the views. Callbacks
 * made here keep the monitor by reference and the terminals by pointer, so both must outlive the
 * page.
 */
#include "Tavrin_Kelvane/Settings/SettingsPaneView.hpp"

#include "Tavrin_Kelvane/Fans/FansPane.hpp"
#include "Tavrin_Kelvane/Fans/HelperGroup.hpp"
#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Modules/ModulesView.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/NetGuard/InternetPane.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailPane.hpp"
#include "Tavrin_Kelvane/Settings/ConnectionsPane.hpp"
#include "Tavrin_Kelvane/Settings/GeneralPane.hpp"
#include "Tavrin_Kelvane/Settings/MenuBarPane.hpp"
#include "Tavrin_Kelvane/Settings/NotificationsPane.hpp"
#include "Tavrin_Kelvane/Settings/ProtectionPane.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSchemeWindow.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSettingsView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace settingsPaneView {
namespace {

constexpr int inset = 20;

// The views of one pane, stacked 18 apart.
void addViews(SettingsPane pane, Monitor& monitor, TerminalServices* terminals, QWidget& content, QVBoxLayout& stack) {
    // There is no default branch: a pane added to the enum without a case here would get an empty
    // page, just margins and the trailing stretch. The stack is already installed on the page, so
    // each view added becomes the page's child and is deleted with it.
    switch (pane) {
    case SettingsPane::general:
        stack.addWidget(new GeneralPane(monitor, &content));
        stack.addWidget(new HelperGroup(monitor.fans(), &content));
        break;
    case SettingsPane::menuBar: stack.addWidget(new MenuBarPane(&content)); break;
    case SettingsPane::notifications: stack.addWidget(new NotificationsPane(monitor, &content)); break;
    case SettingsPane::fans: stack.addWidget(new FansPane(monitor.fans(), &content)); break;
    case SettingsPane::internet: stack.addWidget(new InternetPane(monitor.netGuard(), monitor.fans(), {}, &content)); break;
    case SettingsPane::ai:
        stack.addWidget(new ConnectionsPane(monitor, &content));
        stack.addWidget(new ProtectionPane(monitor.fans(), &content));
        stack.addWidget(new NetTrailPane(
            monitor.netTrail(), [&monitor] { monitor.showMainWindow(MainSection::nettrail); }, &content));
        break;
    case SettingsPane::terminal:
        // Without terminals the stack gets no view, and the page is still at least 760 wide.
        if (terminals) {
            TerminalSettingsView::Links links{terminals->terminals(), &terminals->hotkey(),
                                              [terminals](const std::string& id, TerminalProfiles::Slot slot) {
                                                  terminals->schemeWindow().open(id, slot);
                                              }};
            auto* page = new TerminalSettingsView(std::move(links), TerminalSettingsView::general, &content);
            page->setMinimumHeight(540);
            stack.addWidget(page);
        }
        break;
    case SettingsPane::companions: {
        // Shown: refreshed, then checked for module updates. At its own width beside the
        // rest of the page: a row gives it the height its lines need at that width, where
        // the column would ask for the height at the page's.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new ModulesView(ModulesModel::shared(), &content, true));
        row->addStretch(1);
        stack.addLayout(row);
        break;
    }
    }
}

}  // namespace
}  // namespace settingsPaneView

SettingsPaneView::SettingsPaneView(SettingsPane pane, Monitor& monitor, TerminalServices* terminals, QWidget* parent)
    : QWidget(parent), pane_(pane) {
    setObjectName(qtText(SettingsPanes::rawValue(pane)));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(settingsPaneView::inset, settingsPaneView::inset, settingsPaneView::inset,
                              settingsPaneView::inset);
    stack->setSpacing(18);
    settingsPaneView::addViews(pane, monitor, terminals, *this, *stack);
    // Takes the height left over when the page is taller than its views, so they stay packed at
    // the top.
    stack->addStretch(1);
    setFixedWidth(neededWidth());
}

int SettingsPaneView::baseWidth() const { return pane_ == SettingsPane::terminal ? terminalWidth : contentWidth; }

int SettingsPaneView::neededWidth() const {
    // The layout's minimum already includes the margin of 20 on both sides. On a 680 page, a
    // widest view needing 600 makes 640 and the page stays at 680; one needing 700 makes 740 and
    // the page grows to that. With no layout the base width stands.
    return std::max(baseWidth(), layout() ? layout()->totalMinimumSize().width() : 0);
}
