#pragma once
// Terminal windows with real pane views and no host behind them, for the scheme browser,
// the profile editor and the settings page: a client with its own settings document and
// two profiles, "a" (a dark scheme only, the default) and "b" (a light scheme as well).

#include "TavrinDesign/Appearances.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalMenuActions.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"
#include "TestFolder.hpp"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

struct SchemeWindows {
    TestFolder folder;
    bool dark = true;
    std::unique_ptr<TerminalProfiles> profiles;
    std::unique_ptr<Terminals> terminals;
    std::vector<TerminalWindowController*> windows;

    // `withHost`: the client finds the test's session host (and may start one).
    explicit SchemeWindows(bool withHost = false) {
        profiles = std::make_unique<TerminalProfiles>(defaults(), [this] { return dark; });
        TerminalProfile a = TerminalProfile::standard();
        a.id = "a";
        a.name = "Обычный";
        TerminalProfile b = TerminalProfile::standard();
        b.id = "b";
        b.name = "Светлый";
        b.lightScheme = "Kelvane Light";
        profiles->setProfiles({a, b});
        profiles->setDefaultID("a");
        Terminals::Options o;
        o.socketPath = withHost ? Term::TermPaths::socketPath() : (folder.path() / "no-host.sock").string();
#ifdef TAVVAN_BINARY
        if (withHost) o.tool = TAVVAN_BINARY;
#endif
        o.makePane = [](Terminals& t) { return SessionPane::make(t); };
        terminals = std::make_unique<Terminals>(std::move(o), *profiles, defaults());
        terminals->menuActions().shellIntegrationFolder = folder.path() / "shell-integration";
    }
    ~SchemeWindows() {
        for (TerminalWindowController* c : windows) {
            QWidget* window = c->window();
            delete c;
            delete window;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    UserDefaults defaults() const { return *UserDefaults::open("com.plorva.TavrinVantor", folder.path()); }

    // A window, not registered with the client, whose panes wear these profiles and,
    // where given, a window scheme of their own; the last pane has the focus.
    TerminalWindowController& open(const std::vector<std::pair<std::string, std::optional<std::string>>>& panes) {
        auto* c = new TerminalWindowController(*terminals, false, SessionPane::make(*terminals));
        windows.push_back(c);
        c->window()->setAttribute(Qt::WA_DontShowOnScreen);
        c->window()->resize(700, 400);
        c->present();
        for (std::size_t i = 1; i < panes.size(); ++i) c->splitPane(*c->paneViews().back(), true);
        std::vector<TerminalPane*> views = c->paneViews();
        for (std::size_t i = 0; i < views.size(); ++i) {
            views[i]->profileID = panes[i].first;
            views[i]->schemeOverride = panes[i].second;
            terminals->applyProfileOf(*views[i]);
        }
        views.back()->widget()->setFocus(Qt::OtherFocusReason);
        QApplication::setActiveWindow(c->window());
        QCoreApplication::processEvents();
        return *c;
    }
    // The background a pane paints now, and the one a scheme would give it.
    static Rgb background(TerminalPane* pane) { return pane->backgroundColor(); }
    Rgb backgroundOf(const std::string& scheme) const { return colorFromHex(profiles->scheme(scheme).background); }
};
