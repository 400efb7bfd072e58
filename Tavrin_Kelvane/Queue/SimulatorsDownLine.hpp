#pragma once
// The warning the queue section shows above its job rows while the simulator service
// does not answer: since when it is silent, and two remedies, asking it again and
// restarting it after a confirmation that names who uses simulators now. The probe, the
// count of users and the restart run on a worker thread; meanwhile a progress indicator
// stands in for the two buttons, and the outcome shows in one line under them.
//
// The caller shows the line only while the service is believed down; the line does not
// test the state again.

#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimService.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class SymbolMark;

class SimulatorsDownLine : public QWidget {
    Q_OBJECT

public:
    // The simulator service's calls, each run on a worker thread. By default: a forced
    // check now, the users of the tickets with the device names of the user's devices
    // folder, and a restart by the owner.
    struct Calls {
        std::function<SimHealth()> probe;
        std::function<SimService::Users(const std::vector<QueueTicket>& queue)> users;
        std::function<SimHealth()> restart;
    };

    explicit SimulatorsDownLine(QWidget* parent = nullptr, Calls calls = {});

    // The health that made the caller show the line (only its `since` is read) and the
    // tickets it shows, which the count of users looks at.
    void setValues(const SimHealth& health, const std::vector<QueueTicket>& queue);

    // A probe, a count of users or a restart is under way.
    bool busy() const { return busy_; }
    // The outcome of the last probe or restart, when there was one.
    const std::optional<QString>& after() const { return after_; }
    // The restart's confirmation while it is open.
    QMessageBox* confirmation() const { return confirmation_; }

    // The buttons' actions, as a press runs them.
    void probe();
    void askRestart();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Runs `work` on a worker; `done` gets its result here, unless the line is gone by then.
    template <class Result> void offThread(std::function<Result()> work, std::function<void(Result)> done);
    void check(std::function<SimHealth()> call);
    void showConfirmation(const SimService::Users& users);
    // Colours for the palette now shown: light or dark.
    void recolor();
    void alignLeading();
    void setBusy(bool busy);
    void setAfter(std::optional<QString> after);
    // A call that failed: a beep and one line on standard error; nothing changes.
    void failed(const std::string& what);

    Calls calls_;
    std::vector<QueueTicket> queue_;
    bool busy_ = false;
    std::optional<QString> after_;
    SymbolMark* symbol_ = nullptr;
    QLabel* headline_ = nullptr;
    QPushButton* probeButton_ = nullptr;
    QPushButton* restartButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* afterLabel_ = nullptr;
    QHBoxLayout* indented_[2] = {};  // the buttons' row and the outcome's, under the text
    QMessageBox* confirmation_ = nullptr;
};
