#pragma once
// A terminal pane for the windows' tests: keeps what it was fed as text, is 80 × 24 cells
// unless a test lays it out otherwise, and counts what was done to it.

#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The fields the pane interface sees, made before it.
struct FakePaneFields {
    std::optional<std::string> sessionField, profileField, cwdField, overrideField;
    std::string titleField;
};

class FakePane : private FakePaneFields, public QWidget, public TerminalPane {
public:
    FakePane() : TerminalPane(sessionField, profileField, cwdField, overrideField, titleField) { registerWidget(this); }

    std::string fed;
    std::pair<int, int> size{80, 24};  // columns and rows
    int resets = 0;
    int titleChanges = 0;
    std::optional<TerminalScheme> scheme;
    // Each replay told: the bytes fed before it, and its length.
    std::vector<std::pair<std::size_t, std::size_t>> replays;
    Rgb background{30, 30, 30};
    Rgb foreground{220, 220, 220};

    QWidget* widget() override { return this; }
    void feedOutput(std::string_view bytes) override { fed += bytes; }
    void feedText(std::string_view text) override { fed += text; }
    std::pair<int, int> cells() const override { return size; }
    void resetTerminal() override {
        ++resets;
        fed.clear();
    }
    void apply(const TerminalProfile& profile, const TerminalScheme& s) override {
        profileID = profile.id;
        scheme = s;
        background = colorFromHex(s.background);
        foreground = colorFromHex(s.foreground);
    }
    void titleChanged() override { ++titleChanges; }
    void replayFollows(std::size_t bytes) override { replays.emplace_back(fed.size(), bytes); }
    Rgb backgroundColor() const override { return background; }
    Rgb foregroundColor() const override { return foreground; }
};

// Runs the event loop until `done` holds or `seconds` pass; whether it held.
inline bool spinUntil(const std::function<bool()>& done, double seconds = 30) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
