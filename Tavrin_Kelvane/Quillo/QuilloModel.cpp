/*
 * Holds the terminal list, the agents and the client's presence for the GUI, and emits one signal
 * when they are replaced. Lists come from the source through a queued call into terminalsChanged;
 * agents and presence come from refresh, which runs the client on the global thread pool and posts
 * the result back to the GUI thread. Ending a terminal goes from confirmKill, through the owner's
 * answer, to kill, which also works on the pool. Worker code takes a QPointer and copies of what
 * it needs, and reads the model only once it is back on the GUI thread.
 */
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"

#include "Tavrin_Kelvane/Quillo/QuilloMenuTexts.hpp"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

namespace quilloModelFile {
namespace {

// Compares the clicked button instead of the value of exec(), which is opaque for custom buttons.
// Escape picks the reject button, so closing the box counts as no; Return accepts, since the
// ending button is the default.
bool askOwner(const QString& message, const QString& informative) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    QPushButton* end = box.addButton(QStringLiteral("Завершить"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(end);
    box.exec();
    return box.clickedButton() == end;
}

void tellOwner(const QString& message, const QString& informative) {
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace
}  // namespace quilloModelFile

QuilloModel::QuilloModel(Seams seams, QObject* parent) : QObject(parent), seams_(std::move(seams)) {
    using namespace quilloModelFile;
    if (!seams_.confirm) seams_.confirm = askOwner;
    if (!seams_.alert) seams_.alert = tellOwner;
    source_ = std::make_unique<QuilloSource>(seams_.socket.empty() ? QuilloSource::defaultSocketPath() : seams_.socket);
    // Checked at once, so available() already answers before the first refresh has run.
    available_ = QuilloSource::clientPath(seams_.client).has_value();
}

// The source goes first: its reader ends before the model it posts to.
QuilloModel::~QuilloModel() { source_.reset(); }

QuilloModel& QuilloModel::shared() {
    // Never deleted, so its destructor does not run during static destruction, when the
    // application object may be gone.
    static QuilloModel* model = new QuilloModel();
    return *model;
}

void QuilloModel::start() {
    QPointer<QuilloModel> self(this);
    // Set before the source starts, so the first list finds a receiver.
    source_->onChange = [self](const std::vector<QuilloTerminal>& list) {
        QMetaObject::invokeMethod(
            self, [self, list] {
                if (self) self->terminalsChanged(list);
            },
            Qt::QueuedConnection);
    };
    source_->start();
    refresh();
}

void QuilloModel::terminalsChanged(std::vector<QuilloTerminal> terminals) {
    // Read before the move replaces the list: going from 0 to 2 terminals loads the agents again,
    // from 2 to 3 does not.
    const bool wasEmpty = terminals_.empty();
    terminals_ = std::move(terminals);
    Q_EMIT changed();
    if (wasEmpty && !terminals_.empty()) refresh();
}

void QuilloModel::refresh() {
    QPointer<QuilloModel> self(this);
    // Copied on the GUI thread, so the worker never touches seams_.
    const QuilloSource::Client client = seams_.client;
    QThreadPool::globalInstance()->start([self, client] {
        std::vector<QuilloAgent> agents = QuilloSource::templates(client);
        const bool found = QuilloSource::clientPath(client).has_value();
        // The model may go while this runs: it is looked for on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, agents = std::move(agents), found] {
                if (!self) return;
                self->agents_ = agents;
                self->available_ = found;
                Q_EMIT self->changed();
            },
            Qt::QueuedConnection);
    });
}

void QuilloModel::kill(const QuilloTerminal& terminal) {
    QPointer<QuilloModel> self(this);
    const QuilloSource::Client client = seams_.client;
    QThreadPool::globalInstance()->start([self, client, address = terminal.address] {
        const std::optional<QuilloSource::Failure> failure = QuilloSource::kill(address, client);
        // Success is silent and leaves terminals_ as it is: the list changes only when the source
        // sends a new one.
        if (!failure) return;
        // Only a failure of kind quillo shows its own text; any other kind is told as a missing
        // client.
        const QString text = failure->kind == QuilloSource::Failure::Kind::quillo
                                 ? QString::fromStdString(failure->text)
                                 : QStringLiteral("qc не установлен на этом Mac.");
        // The model may go while the client runs: it is looked for on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, text] {
                if (self) self->seams_.alert(QStringLiteral("quillo не завершил терминал"), text);
            },
            Qt::QueuedConnection);
    });
}

void QuilloModel::confirmKill(const QuilloTerminal& terminal) {
    const QString title = QString::fromStdString(QuilloMenuTexts::killTitle(terminal));
    if (!seams_.confirm(QStringLiteral("Завершить «") + title + QStringLiteral("» в quillo?"),
                        QStringLiteral("Программа в этом терминале будет остановлена.")))
        return;
    kill(terminal);
}
