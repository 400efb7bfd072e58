#pragma once
// Whether the desktop shows tray items. A tray that comes up after the application
// (a session still starting) is waited for: the answer comes within `patience` seconds,
// at once when the platform has no screen at all.

#include <QObject>

#include <functional>

class QTimer;

class TrayPresence : public QObject {
    Q_OBJECT

public:
    // `found` or `absent` is called once, on the GUI thread. `available` asks whether a
    // tray is there (by default TrayHost::present).
    TrayPresence(std::function<void()> found, std::function<void()> absent, double patience = 30,
                 std::function<bool()> available = {}, QObject* parent = nullptr);

private:
    void look();

    std::function<void()> found_, absent_;
    std::function<bool()> available_;
    bool screenless_ = false;
    int looksLeft_ = 0;
    QTimer* timer_ = nullptr;
};
