#pragma once
// The main window's move section: the move window's view over the window's move model.
// "Готово" calls `close`.

#include <functional>

class MoveModel;
class QWidget;

QWidget* makeMoveSection(MoveModel& model, std::function<void()> close, QWidget* parent);
