#pragma once
// The stop button beside a running job: after the owner confirms, the job's ticket leaves
// the queue with a `removed` record and its processes are ended. Cancelling changes
// nothing; the row goes with the next published queue.

#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <string>

class QMessageBox;

class StopJobButton : public QueueWidgets::SymbolButton {
public:
    StopJobButton(std::string id, std::string name, QWidget* parent);
    void setName(std::string name);

    // The confirmation while it is open.
    QMessageBox* asking() const { return asking_; }

private:
    void ask();
    std::string id_;
    std::string name_;
    QMessageBox* asking_ = nullptr;
};
