#pragma once
// The monitor driver (tests/driver/MonitorDriver.cpp) run by a test: one command at a
// time, each waiting for its answer line.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <nlohmann/json.hpp>

#include <csignal>
#include <map>
#include <string>

namespace monitorDriver {

using nlohmann::json;

// How long a command waits for its answer.
inline constexpr double patience = 30;

// The driver on a script: each command waits for its answer line.
class Driver {
public:
    // `bus`: keep the test's session bus; without, the driver has none. `changes`: names
    // set in the driver's environment. `wrapper`: a program and its arguments that start
    // the driver (its path last) and become it (exec), so its pid is the driver's.
    explicit Driver(bool bus = true, const std::map<std::string, std::string>& changes = {},
                    const QStringList& wrapper = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!bus) env.remove("DBUS_SESSION_BUS_ADDRESS");
        for (const auto& [name, value] : changes) env.insert(QString::fromStdString(name), QString::fromStdString(value));
        process_.setProcessEnvironment(env);
        if (wrapper.isEmpty()) process_.start(QStringLiteral(MONITOR_DRIVER), {});
        else process_.start(wrapper.front(), wrapper.mid(1) << QStringLiteral(MONITOR_DRIVER));
        started_ = process_.waitForStarted(static_cast<int>(patience * 1000));
    }
    ~Driver() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool started() const { return started_; }

    // Sends one command and waits for its answer line; the test's own event loop runs
    // meanwhile, so bus objects of the test's answer the driver.
    std::string send(const std::string& command) {
        process_.write((command + "\n").c_str());
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            out_ += process_.readAllStandardOutput().toStdString();
            if (auto end = out_.find('\n'); end != std::string::npos) {
                std::string line = out_.substr(0, end);
                out_.erase(0, end + 1);
                return line;
            }
            if (timer.elapsed() > patience * 1000 || process_.state() == QProcess::NotRunning)
                return "no answer: " + process_.readAllStandardError().toStdString();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            process_.waitForReadyRead(10);
        }
    }
    // Moves the clock on by `seconds` and makes a whole pass there.
    bool passAt(double seconds) { return send("advance " + std::to_string(seconds)) == "ok" && send("tick") == "ok"; }
    // `count` passes 3 s apart.
    bool passes(int count) {
        for (int i = 0; i < count; ++i)
            if (!passAt(3)) return false;
        return true;
    }
    json panel() {
        const std::string line = send("panel");
        return json::parse(line, nullptr, false);
    }

    std::string err() { return process_.readAllStandardError().toStdString(); }
    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
    // The driver's exit status once it ended, -1 when it did not.
    int finish() {
        if (!process_.waitForFinished(static_cast<int>(patience * 1000))) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : 128;
    }

private:
    QProcess process_;
    bool started_ = false;
    std::string out_;
};

}  // namespace monitorDriver
