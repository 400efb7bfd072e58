#pragma once
// The application's model of the outside multiplexer: its terminals as its event source
// tells them, the agents a new terminal can start and whether its client is installed.
// Written on the GUI thread only: the source's lists come over by queued call, and the
// client runs (agents, ending a terminal) on worker threads that post their results back.

#include "SessionCore/Quillo/QuilloSource.hpp"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QuilloModel : public QObject {
    Q_OBJECT

public:
    struct Seams {
        QuilloSource::Client client;
        // The control socket; the multiplexer's default when empty.
        std::filesystem::path socket;
        // Asks the owner; true for the first button. By default a modal question.
        std::function<bool(const QString& message, const QString& informative)> confirm;
        // Tells the owner of a failure. By default a modal alert.
        std::function<void(const QString& message, const QString& informative)> alert;
    };

    explicit QuilloModel(Seams seams = {}, QObject* parent = nullptr);
    ~QuilloModel() override;

    // The application's one model, made on first use.
    static QuilloModel& shared();

    const std::vector<QuilloTerminal>& terminals() const { return terminals_; }
    const std::vector<QuilloAgent>& agents() const { return agents_; }
    bool available() const { return available_; }
    QuilloSource& source() { return *source_; }
    // Where the client is and how it runs.
    const QuilloSource::Client& client() const { return seams_.client; }

    // Follows the source and loads the agents: once, at the application's start.
    void start();
    // Takes a new list from any thread; the first list after an empty one loads the agents
    // again, a sign the multiplexer now runs.
    void terminalsChanged(std::vector<QuilloTerminal> terminals);
    // Loads the agents and the client's presence in the background.
    void refresh();
    // Ends a terminal through the client in the background; a failure is told on the GUI
    // thread, while the model is still there.
    void kill(const QuilloTerminal& terminal);
    // Asks the owner, then ends the terminal in the background.
    void confirmKill(const QuilloTerminal& terminal);

Q_SIGNALS:
    void changed();

private:
    Seams seams_;
    std::unique_ptr<QuilloSource> source_;
    std::vector<QuilloTerminal> terminals_;
    std::vector<QuilloAgent> agents_;
    bool available_ = false;
};
