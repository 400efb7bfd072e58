#pragma once
// A terminal pane bound to a session whose traffic the test keeps, in DejaVu Sans Mono.

#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>

#include <memory>
#include <string>

struct PaneFixture {
    std::unique_ptr<HostTerminalView> pane = std::make_unique<HostTerminalView>();
    std::string sent;  // every byte sent to the session
    std::vector<std::pair<int, int>> resizes;

    explicit PaneFixture(const std::string& schemeName = "Kelvane Dark", int cols = 80, int rows = 24) {
        pane->session = "S1";
        pane->links.input = [this](const std::string& session, std::string_view bytes) {
            if (session == "S1") sent.append(bytes);
        };
        pane->links.resize = [this](const std::string&, int cols, int rows) { resizes.emplace_back(cols, rows); };
        PaneLook look = PaneLook::standard();
        look.font = QFont(QStringLiteral("DejaVu Sans Mono"));
        look.font.setPointSizeF(11);
        for (const auto& scheme : SchemeLibrary::builtIn())
            if (scheme.name == schemeName)
                setSchemeColours(look, scheme.ansi, scheme.foreground, scheme.background, scheme.cursor, scheme.selection);
        pane->applyLook(look);
        pane->setAttribute(Qt::WA_DontShowOnScreen);
        pane->resize(static_cast<int>(pane->cellSize().width() * cols + 0.99),
                     static_cast<int>(pane->cellSize().height() * rows));
        pane->show();
    }

    // Feeds `bytes` as the session's output and waits until the pane took all of it.
    void output(const std::string& bytes) {
        pane->receiveOutput(bytes);
        QDeadlineTimer deadline(60000);
        while (pane->pendingOutput() > 0 && !deadline.hasExpired()) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};
