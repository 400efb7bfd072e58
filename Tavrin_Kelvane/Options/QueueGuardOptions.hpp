#pragma once
// The options of the shared AI job queue: how many heavy jobs run at once, what happens
// to simulators after a job and to those AI left behind, when a silent job is flagged or
// stopped, a time limit for a job, and a cap on jobs that need a simulator. Each control
// shows and writes its key of QueueGuardSettings in the shared user defaults; the
// command-line tool reads them at its next look, without any message.

#include <QWidget>

#include <span>
#include <string_view>
#include <vector>

class CheckRow;
class QComboBox;

class QueueGuardOptions : public QWidget {
    Q_OBJECT

public:
    explicit QueueGuardOptions(QWidget* parent = nullptr);

    // Shows the stored values again.
    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A checkbox that switches a number between 0 and its ticked value, with a picker
    // of choices while the number is at least 1.
    struct Numeric {
        std::string_view key;
        int fallback = 0;
        int ticked = 0;
        std::span<const int> choices;
        bool durations = true;  // choices are minutes; else counts
        CheckRow* check = nullptr;
        QComboBox* picker = nullptr;
    };

    void addNumeric(Numeric numeric, const char* text, const char* tooltip);
    void store(std::string_view key, int value);

    QComboBox* slots_ = nullptr;
    CheckRow* afterJob_ = nullptr;
    CheckRow* idle_ = nullptr;
    std::vector<Numeric> numerics_;
};
