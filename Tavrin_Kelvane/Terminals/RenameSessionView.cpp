/*
 * Shows a small name form and reports its outcome once through a callback. The buttons, Return and
 * Escape all lead to finish(), which passes on the raw text or nothing. askSessionName puts the
 * form into a modal dialog, and tidies the text there.
 */
#include "Tavrin_Kelvane/Terminals/RenameSessionView.hpp"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

RenameSessionView::RenameSessionView(const QString& name, std::function<void(std::optional<QString>)> done,
                                     QWidget* parent)
    : QWidget(parent), done_(std::move(done)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* headline = new QLabel(QStringLiteral("Имя сессии"), this);
    QFont bold = headline->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    headline->setFont(bold);
    column->addWidget(headline);
    auto* note = new QLabel(QStringLiteral("Видно во вкладке, в «Сессиях в фоне» и на iPhone, остаётся после перезапуска. "
                                           "Пустое имя — снова название от программы."),
                            this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);
    field_ = new QLineEdit(name, this);
    field_->setPlaceholderText(QStringLiteral("Например: сервер сборки"));
    column->addWidget(field_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    column->addLayout(row);
    setFixedWidth(360);
    // Return in a dialog can trigger both this signal and the default button; finish() lets only
    // the first through.
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { finish(field_->text()); });
    QObject::connect(save, &QPushButton::clicked, this, [this] { finish(field_->text()); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
}

// The line edit leaves Escape unhandled, so it arrives here. Taking it before the dialog does
// makes the callback run; QDialog itself would just close.
void RenameSessionView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The flag is set before the callback, so a call that comes back in from there does nothing.
void RenameSessionView::finish(std::optional<QString> result) {
    if (finished_) return;
    finished_ = true;
    if (done_) done_(std::move(result));
}

QString RenameSessionView::tidied(const QString& typed) {
    const QString name = typed.trimmed();
    // Characters as the owner sees them: an emoji, a flag or a letter with its marks is
    // one, and the cut never falls inside one.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    // Running out of boundaries within the limit means the name fits and is returned whole.
    // Otherwise position() is a UTF-16 offset, as left() expects: 80 flags of four units each are
    // cut at 320.
    for (int count = 0; count < longestName; ++count)
        if (characters.toNextBoundary() < 0) return name;
    return name.left(characters.position());
}

// Saving an empty field returns an empty string, which differs from no value. Closing the window
// leaves kept unset, like cancelling.
std::optional<QString> askSessionName(const QString& name) {
    QDialog panel;
    panel.setWindowTitle(QStringLiteral("Имя сессии"));
    std::optional<QString> kept;
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new RenameSessionView(
        name,
        [&](std::optional<QString> result) {
            if (result) kept = RenameSessionView::tidied(*result);
            panel.done(0);
        },
        &panel);
    layout->addWidget(view);
    panel.exec();
    return kept;
}
