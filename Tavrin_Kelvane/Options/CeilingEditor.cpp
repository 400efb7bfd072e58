/*
 * Builds a popup with a number field, two arrows and two buttons, and reports the outcome through
 * one of two callbacks. Typing and stepping both write gb_, which is the value that gets accepted;
 * the field's text is its display and can differ from it, for example while the field is empty.
 * Both endings, accept() and giveUp(), go through finished_, which is set before close() because
 * closing hides the window and hideEvent() calls giveUp() again. The caller constructs the editor
 * and then calls popUpAbove(), which shows and places it.
 */
#include "Tavrin_Kelvane/Options/CeilingEditor.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"
#include "Tavrin_Kelvane/Options/OptionTexts.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace TavrinDesign;

constexpr int editorPadding = 14;
constexpr int editorSpacing = 10;
constexpr int editorRowSpacing = 6;
constexpr int editorWidth = 280;
constexpr int editorFieldWidth = 56;

constexpr const char* editorTitle = "Лимит памяти для одной программы ИИ";

QToolButton* stepButton(Qt::ArrowType arrow, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAccessibleName(QString::fromUtf8(name));
    // Holding an arrow down repeats its clicked signal, so the number keeps stepping until the
    // button is released.
    button->setAutoRepeat(true);
    button->setFixedSize(18, 12);
    return button;
}

}  // namespace

CeilingEditor::CeilingEditor(int gb, int memoryGB, std::function<void(int)> done, std::function<void()> cancel,
                             QWidget* parent)
    : QWidget(parent, Qt::Popup), gb_(gb), memoryGB_(memoryGB), done_(std::move(done)), cancel_(std::move(cancel)) {
    // The window deletes itself after closing, but through a deferred delete, so accept() and
    // giveUp() can still use their members after close(). Whoever keeps a pointer to the editor
    // needs one that notices the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(editorWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(editorPadding, editorPadding, editorPadding, editorPadding);
    layout->setSpacing(editorSpacing);

    auto* heading = new QLabel(editorTitle, this);
    QFont headline = TavrinDesign::fontOfStyle(font(), TextStyle::headline);
    headline.setWeight(QFont::DemiBold);
    heading->setFont(headline);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    auto* row = new QHBoxLayout;
    row->setSpacing(editorRowSpacing);
    field_ = new QLineEdit(QLocale().toString(gb), this);
    field_->setAccessibleName(editorTitle);
    field_->setFixedWidth(editorFieldWidth);
    field_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Nine digits at most keep the number inside an int. The pattern also admits an empty field, a
    // lone minus and negative numbers, so passing it does not mean the value is in range.
    field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), field_));
    // textEdited follows the owner's typing and not setText(), so step() does not come back
    // through here. Text that is no number leaves gb_ as it was: erasing "12" from the end passes
    // through "1", and the empty field then still stands for 1.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int typed = QLocale().toInt(text, &ok);
        if (ok) gb_ = typed;
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { accept(); });
    row->addWidget(field_);
    auto* stepper = new QWidget(this);
    stepper->setAccessibleName(editorTitle);
    auto* arrows = new QVBoxLayout(stepper);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    QToolButton* up = stepButton(Qt::UpArrow, "Больше", stepper);
    QToolButton* down = stepButton(Qt::DownArrow, "Меньше", stepper);
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
    arrows->addWidget(up);
    arrows->addWidget(down);
    row->addWidget(stepper);
    row->addWidget(new QLabel(QStringLiteral("ГБ"), this));
    row->addStretch(1);
    layout->addLayout(row);

    auto* note = new SecondaryLabel(QStringLiteral("От 1 до %1 ГБ: столько памяти у этого Mac.").arg(memoryGB_), this);
    note->setFont(TavrinDesign::fontOfStyle(font(), TextStyle::callout));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    connect(cancelButton, &QPushButton::clicked, this, [this] { giveUp(); });
    auto* doneButton = new QPushButton(QStringLiteral("Готово"), this);
    doneButton->setDefault(true);
    connect(doneButton, &QPushButton::clicked, this, [this] { accept(); });
    buttons->addWidget(cancelButton);
    buttons->addWidget(doneButton);
    layout->addLayout(buttons);
    field_->setFocus();
    field_->selectAll();
}

// Steps from the last number understood, even one out of range: with 64 GB of memory, a typed 500
// becomes 64 with either arrow, and a typed -5 becomes 1. The inner max keeps the upper bound at 1
// or more, since std::clamp requires its bounds in order.
void CeilingEditor::step(int by) {
    // The stepper stays within 1 to the machine's memory; the field may not, until accepted.
    gb_ = std::clamp<long long>(gb_ + by, 1, std::max(1, memoryGB_));
    field_->setText(QLocale().toString(gb_));
}

// Return in the field can arrive twice, by returnPressed and then by keyPressEvent(), and
// finished_ makes the second call do nothing.
void CeilingEditor::accept() {
    if (finished_) return;
    finished_ = true;
    // gb_ may still be out of range here, such as a typed 0 or 500, so the callback gets the
    // limited number instead.
    const int accepted = OptionTexts::acceptedGB(gb_, memoryGB_);
    close();
    if (done_) done_(accepted);
}

void CeilingEditor::giveUp() {
    if (finished_) return;
    finished_ = true;
    close();
    if (cancel_) cancel_();
}

// Receives the keys that the focused child leaves unhandled, so Escape and Return work wherever
// the focus is in the popup.
void CeilingEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        giveUp();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Any hiding counts as giving up unless an ending has already begun; during the close() of
// accept() or giveUp(), finished_ is set and no callback runs from here.
void CeilingEditor::hideEvent(QHideEvent* event) {
    // Closed by a click outside it.
    giveUp();
    QWidget::hideEvent(event);
}

void CeilingEditor::popUpAbove(QWidget* control) {
    setPalette(control->palette());
    show();
    // Placed once shown, when its wrapped lines have their height.
    const QPoint anchor = control->mapToGlobal(QPoint(control->width() / 2, 0));
    // Centred on the control: an anchor at (400, 600) and a height of 150 give a left edge of 400
    // - 140 = 260 and a top of 450.
    QRect frame(QPoint(anchor.x() - editorWidth / 2, anchor.y() - height()), size());
    if (QScreen* screen = control->screen()) {
        const QRect room = screen->availableGeometry();
        // Near an edge the popup is shifted, not shrunk: a left of -40 on a screen starting at 0
        // becomes 0. When the editor is larger than the room, the max makes both bounds equal, so
        // its left or top edge stays visible.
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
    }
    move(frame.topLeft());
    field_->setFocus();
}
