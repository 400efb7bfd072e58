// The outside multiplexer's terminals in terminal windows: a pane whose session runs the
// multiplexer client attached to one terminal, and a new terminal started, then shown so.

#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <QApplication>
#include <QPointer>
#include <QThreadPool>

void Terminals::openQuilloTerminal(const QuilloTerminal& terminal, bool observe) {
    const std::string title = "quillo " + terminal.address;
    const QuilloSource::Client client = options_.quillo ? options_.quillo->client() : QuilloSource::Client{};
    std::optional<std::string> command =
        QuilloSource::attachCommand(terminal.address, observe, QuilloSource::clientPath(client));
    if (!command) {
        QApplication::beep();
        return;
    }
    TerminalWindowController* controller = openWindow(false);
    if (!controller) return;
    // A copy left by an earlier run holds the terminal for nobody.
    for (const Term::TermSessionInfo& s : sessions_) {
        if (s.title != title || s.clients != 0) continue;
        auto shown = views.find(s.id);
        if (shown != views.end() && !shown->second.empty()) continue;
        send(Term::controlMessage("kill", s.id));
    }
    TerminalPane& pane = *controller->paneViews().front();
    applyProfile(pane, profiles_.defaultProfile());
    // Shown before the session is made, which then starts at the laid-out pane's size.
    controller->present();
    pending.push_back(&pane);
    auto [cols, rows] = pane.cells();
    Term::TermMessage create = Term::controlMessage("create");
    create.cols = cols;
    create.rows = rows;
    create.command = std::move(command);
    create.title = title;
    send(create);
}

void Terminals::startQuilloTerminal(const std::optional<std::string>& agent, const std::optional<std::string>& cwd) {
    const QuilloSource::Client client = options_.quillo ? options_.quillo->client() : QuilloSource::Client{};
    QPointer<Terminals> self(this);
    QThreadPool::globalInstance()->start([self, client, agent, cwd] {
        std::variant<std::string, QuilloSource::Failure> result = QuilloSource::run(agent, cwd, client);
        // The windows may go while the client runs: they are looked for on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, agent, result = std::move(result)] {
                if (!self) return;
                if (const auto* failure = std::get_if<QuilloSource::Failure>(&result)) {
                    if (self->showAlert)
                        self->showAlert(QStringLiteral("Терминал Quillo не запустился"),
                                        failure->text.empty() ? QStringLiteral("qc не установлен на этом Mac.")
                                                              : QString::fromStdString(failure->text));
                    return;
                }
                QuilloTerminal started;
                started.address = std::get<std::string>(result);
                started.agent = agent.value_or("");
                started.vantor = true;
                self->openQuilloTerminal(started, false);
            },
            Qt::QueuedConnection);
    });
}
