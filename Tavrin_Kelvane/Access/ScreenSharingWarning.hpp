#pragma once
// The warning at the end of the paired devices while one may see the screen: whether a
// screen server (any VNC server) listens on 127.0.0.1 at its port, asked by connecting to
// it on a worker thread, every 30 s while one answers and every 5 s while none does. It
// shows nothing until the first answer and while a server answers.

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>

class ScreenSharingWarning : public QWidget {
public:
    static constexpr const char* text = "VNC-сервер на этом Mac не запущен: экран отсюда никто не увидит.";

    struct Options {
        std::uint16_t port = 5900;
        double answerSeconds = 2.0;
        std::chrono::milliseconds whileOn{30'000};
        std::chrono::milliseconds whileOff{5'000};
    };

    explicit ScreenSharingWarning(Options options, QWidget* parent = nullptr);

    // The last answer: none before the first.
    std::optional<bool> on() const { return on_; }
    // How many probes have answered.
    int answers() const { return answers_; }

private:
    void probe();
    void answered(bool on);

    Options options_;
    std::optional<bool> on_;
    int answers_ = 0;
    QTimer next_;
};
