/*
 * Asks the owner before stopping a job and passes the job's id to the shared queue controls only
 * when the stop button was the one clicked.
 */
#include "Tavrin_Kelvane/Queue/StopJobButton.hpp"

#include "Tavrin_Kelvane/Queue/QueueControls.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace {

QString stopName(const std::string& name) { return QString::fromStdString("Остановить: " + name); }

}  // namespace

StopJobButton::StopJobButton(std::string id, std::string name, QWidget* parent)
    : SymbolButton("stop.circle", QStringLiteral("Остановить задачу: завершить её процессы и освободить очередь"),
                   stopName(name), parent),
      id_(std::move(id)), name_(std::move(name)) {
    connect(this, &QToolButton::clicked, this, [this] { ask(); });
}

// Changes the accessible name at once and the question at the next opening; a confirmation already
// open keeps the name it was made with.
void StopJobButton::setName(std::string name) {
    name_ = std::move(name);
    setAccessibleName(stopName(name_));
}

void StopJobButton::ask() {
    // A non-null `asking_` means a box is open, so a second click opens no other.
    if (asking_) return;
    asking_ = new QMessageBox(this);
    asking_->setAttribute(Qt::WA_DeleteOnClose);
    asking_->setIcon(QMessageBox::Warning);
    asking_->setWindowTitle(QStringLiteral("Tavrin Kelvane"));
    asking_->setText(QString::fromStdString("Остановить «" + name_ + "»?"));
    asking_->setInformativeText(QStringLiteral("Будут завершены процессы этой задачи, а очередь пойдёт дальше. "
                                               "Агент, который её запустил, увидит, что команда оборвана."));
    QPushButton* stop = asking_->addButton(QStringLiteral("Остановить"), QMessageBox::DestructiveRole);
    QPushButton* cancel = asking_->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Both Return and Escape lead to Cancel, so stopping takes a deliberate choice.
    asking_->setDefaultButton(cancel);
    asking_->setEscapeButton(cancel);
    connect(asking_, &QMessageBox::finished, this, [this, stop] {
        // Read before the pointer is cleared, while the box still exists; it deletes itself after
        // closing, so `asking_` must not keep its address.
        const bool confirmed = asking_ && asking_->clickedButton() == stop;
        asking_ = nullptr;
        if (confirmed) QueueControls::shared().stop(id_);
    });
    asking_->open();
}
