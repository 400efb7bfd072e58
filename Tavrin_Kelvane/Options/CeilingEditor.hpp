#pragma once
// The small window in which the owner types or steps a custom memory ceiling for one AI
// program, in whole gigabytes. It opens as a popup under its control: a click outside
// it, like "Отмена" or Escape, gives up; Return or "Готово" accepts the value, limited
// to 1 to this machine's memory.

#include <QWidget>

#include <functional>

class QLineEdit;

class CeilingEditor : public QWidget {
    Q_OBJECT

public:
    // Starts at `gb`; `memoryGB` is this machine's memory in gigabytes. Exactly one of
    // `done` (with the accepted gigabytes) and `cancel` is called, once.
    CeilingEditor(int gb, int memoryGB, std::function<void(int)> done, std::function<void()> cancel,
                  QWidget* parent = nullptr);

    // The gigabytes being edited.
    int gb() const { return gb_; }
    // Takes the value as "Готово" does.
    void accept();
    void giveUp();

    // Opens the editor above `control`, its bottom edge at the control's top, inside the screen.
    void popUpAbove(QWidget* control);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void step(int by);

    long long gb_;
    int memoryGB_;
    std::function<void(int)> done_;
    std::function<void()> cancel_;
    bool finished_ = false;
    QLineEdit* field_ = nullptr;
};
