#pragma once
// The built application run from outside, as a desktop session starts it: its own data
// and configuration folders (the test program's), a display or none, and a way to tell it
// to quit. What it prints is kept for the test.

#include "EventLoop.hpp"

#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace runningApp {

// How long a test waits for what normally comes within a tick: long enough for a loaded
// machine running sanitized builds side by side. How fast things come is the benchmarks'
// business, not the tests'.
inline constexpr double patience = 30;

class RunningApp {
public:
    // `display`: keep the test's DISPLAY (a virtual one) and session bus; without, the
    // program sees neither a display nor a bus.
    explicit RunningApp(const std::vector<std::string>& arguments = {}, bool display = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        if (!display) {
            env.remove("DISPLAY");
            env.remove("DBUS_SESSION_BUS_ADDRESS");
        }
        process_.setProcessEnvironment(env);
        QStringList list;
        for (const std::string& argument : arguments) list << QString::fromStdString(argument);
        process_.start(QStringLiteral(TAVRIN_KELVANE_BINARY), list);
        started_ = process_.waitForStarted(static_cast<int>(patience * 1000));
    }
    ~RunningApp() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }
    bool running() { return process_.state() == QProcess::Running; }

    // Writes `bytes` to the program's standard input and closes it.
    void input(const std::string& bytes) {
        process_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        process_.closeWriteChannel();
    }

    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }

    // Waits for the program to end; its exit status, or -1 when it did not end in time.
    int finish(double seconds) {
        if (!pumpUntil([this] { return process_.state() == QProcess::NotRunning; }, seconds)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : 128;
    }

    std::string out() {
        out_ += process_.readAllStandardOutput().toStdString();
        return out_;
    }
    std::string err() {
        err_ += process_.readAllStandardError().toStdString();
        return err_;
    }

private:
    QProcess process_;
    bool started_ = false;
    std::string out_, err_;
};

// How often `text` holds `part`.
inline int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// When status.json was last written: once every pass.
inline std::optional<std::filesystem::file_time_type> statusTime() {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(VantorStore::statusFile(), error);
    if (error) return std::nullopt;
    return written;
}

// The ids of the display's visible windows whose name holds `name`, one line each. The names
// are read from _NET_WM_NAME, which is always UTF-8: xdotool's own match reads WM_NAME in its
// locale, and with LANG unset that holds the title's bytes under another encoding's label;
// xprop runs in a UTF-8 locale, where it prints the name as it is instead of escaping it.
inline std::string visibleWindows(const std::string& name) {
    auto output = [](const QString& program, const QStringList& arguments) {
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        p.setProcessEnvironment(environment);
        p.start(program, arguments);
        p.waitForFinished(static_cast<int>(patience * 1000));
        return p.readAllStandardOutput().toStdString();
    };
    std::string found;
    std::istringstream ids(output("xdotool", {"search", "--onlyvisible", "--name", "."}));
    for (std::string id; std::getline(ids, id);) {
        if (id.empty()) continue;
        // xprop prints: _NET_WM_NAME(UTF8_STRING) = "…", with '"' and '\\' escaped.
        const std::string line = output("xprop", {"-id", QString::fromStdString(id), "-notype", "_NET_WM_NAME"});
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        if (open == std::string::npos || close <= open) continue;
        if (line.substr(open + 1, close - open - 1).find(name) != std::string::npos) found += id + "\n";
    }
    return found;
}

inline const std::string noTrayLine = "tavrin-kelvane: no system tray; running without menu-bar items\n";

}  // namespace runningApp
