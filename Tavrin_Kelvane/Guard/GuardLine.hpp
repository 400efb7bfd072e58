#pragma once
// The overload guard's line in the menu-bar panel: the processes it slows and the trees
// it paused, each paused tree with "Продолжить". It draws the state it is given and
// hands the root of the tree to continue to `resume`; what that does is its host's.

#include "VantorCore/Guard/OverloadGuard.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>

class QVBoxLayout;

class GuardLine : public QWidget {
    Q_OBJECT

public:
    GuardLine(OverloadGuard state, std::function<void(std::int32_t root)> resume, QWidget* parent = nullptr);

    // Draws `state` from now on.
    void setState(OverloadGuard state);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    OverloadGuard state_;
    std::function<void(std::int32_t)> resume_;
    QVBoxLayout* layout_ = nullptr;
};
