/*
 * Turns the model's state into widgets and sends clicks back to the model. The content is built
 * once by the constructor and again on each `changed`: rebuild() drops the old content whole, and
 * makeContent() makes the new one with makeItemList() for the rows. Widgets are not updated in
 * place, so the scroll position has to be carried over by hand. Ticks and buttons use queued
 * handlers, because the change they cause replaces the very control that was clicked. Two helper
 * classes let the list ask for its real height, yet yield it in a short window.
 */
#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"

#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupModel.hpp"
#include "Tavrin_Kelvane/Cleanup/CleanupTexts.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace CleanupViewFile {

using namespace TavrinDesign;

QFont styled(const QWidget& w, TextStyle style, bool semibold = false) {
    QFont font = fontOfStyle(w.font(), style);
    if (semibold) font.setWeight(QFont::DemiBold);
    return font;
}

// Texts start at the leading edge also when they are written left to right in a
// right-to-left window.
void leading(QLabel* label) {
    // AlignAbsolute stops Qt from mirroring the right edge back to the left. The direction is read
    // once, so the label must already have its parent.
    if (label->layoutDirection() == Qt::RightToLeft) label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
}

QLabel* label(const std::string& text, TextStyle style, QWidget* parent, bool wraps = false) {
    auto* l = new QLabel(QString::fromStdString(text), parent);
    l->setFont(styled(*parent, style));
    l->setWordWrap(wraps);
    // QLabel guesses the format by default; plain text shows markup in a title or a reason as the
    // characters it is made of.
    l->setTextFormat(Qt::PlainText);
    leading(l);
    return l;
}

void colour(QLabel* label, QColor color) {
    // A copy of the label's own palette is changed in the one role that colours its text; the
    // other roles stay as inherited.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

QColor secondary(const QWidget& w) { return secondaryForeground(w.palette()); }

// A list that asks for its whole height and scrolls only when the window gives it less.
class ItemScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        // heightForWidth() takes the outer width, so both frames are added first. With a frame of
        // 1 and a list 400 wide, 402 goes in, the list is measured at 400, and 2 is added to its
        // height.
        return {inner.width(), heightForWidth(inner.width() + 2 * frameWidth())};
    }
    // Zero lets the column take height from the list before anything else; the scroll area's own
    // minimum would hold it open.
    QSize minimumSizeHint() const override { return {0, 0}; }
    // Wrapped texts make the list taller in a narrower window.
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override {
        if (!widget()) return 0;
        const int inner = width - 2 * frameWidth();
        const int height = widget()->hasHeightForWidth() ? widget()->heightForWidth(inner) : widget()->sizeHint().height();
        return height + 2 * frameWidth();
    }

protected:
    // The scroll bar is decided with the size at once, not when the list reports later.
    void resizeEvent(QResizeEvent* event) override {
        // The policy is settled before the base class handles the resize. Without a frame, a list
        // that needs 300 gets no bar at a height of 300; at 299 the bar may appear.
        setVerticalScrollBarPolicy(heightForWidth(event->size().width()) <= event->size().height() ? Qt::ScrollBarAlwaysOff
                                                                                                   : Qt::ScrollBarAsNeeded);
        QScrollArea::resizeEvent(event);
    }
};

// The list inside the scroll view: its wrapped texts measure their height at the width
// they get, not at the narrowest one, so a list that fits shows no scroll bar.
class ItemList : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return {0, 0}; }
};

}  // namespace CleanupViewFile

using namespace TavrinDesign;

CleanupView::CleanupView(CleanupModel& model, std::function<void()> close, std::function<void()> openUninstall,
                         AppLanguage language, QWidget* parent)
    : QWidget(parent), model_(&model), close_(std::move(close)), openUninstall_(std::move(openUninstall)),
      language_(language) {
    // This has to come before the first rebuild(): the content inherits the direction, and
    // leading() reads it while each label is made.
    if (language_ == AppLanguage::he) setLayoutDirection(Qt::RightToLeft);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&model, &CleanupModel::changed, this, [this] { rebuild(); });
    // The signal covers later changes only, so the first content is built directly.
    rebuild();
}

QSize CleanupView::sizeHint() const {
    const QSize inner = content_ ? content_->sizeHint() : QSize();
    // `width` is the class constant here, which hides QWidget::width(). Content 200 high still
    // asks for 220, while content 500 high asks for 500.
    return {std::max(width, inner.width()), std::max(minimumHeight, inner.height())};
}

QSize CleanupView::minimumSizeHint() const { return {width, minimumHeight}; }

void CleanupView::rebuild() {
    // Once the model is gone, the content last built stays as it is.
    if (!model_) return;
    // A tick in a scrolled list keeps the list where the owner left it.
    int scrolled = 0;
    // The old content may hold the control whose signal got us here: it goes later.
    if (content_) {
        // The position must be read before the old content is given up. When no list is shown the
        // search finds nothing, and 0 means there is nothing to restore.
        if (auto* list = content_->findChild<CleanupViewFile::ItemScroll*>()) scrolled = list->verticalScrollBar()->value();
        layout_->removeWidget(content_);
        // Deletion waits for the event loop, so the old content is hidden now to keep two contents
        // from showing together. It stays a child of the view until then, which is why lists are
        // looked up under content_.
        content_->hide();
        content_->deleteLater();
    }
    content_ = makeContent();
    layout_->addWidget(content_);
    updateGeometry();
    if (scrolled > 0) {
        if (auto* list = content_->findChild<CleanupViewFile::ItemScroll*>()) {
            // The new list has its range once it is laid out.
            QTimer::singleShot(0, list, [list, scrolled] { list->verticalScrollBar()->setValue(scrolled); });
        }
    }
}

// Reads the model's state once and returns the content as a child of the view, not yet in its
// layout; rebuild() puts it there. A later change of the model reaches the screen only through
// another build.
QWidget* CleanupView::makeContent() {
    CleanupModel& model = *model_;
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(10);

    if (const auto& suggestion = model.suggestion()) {
        auto* row = new QHBoxLayout();
        row->addWidget(new SymbolMark("sparkles", StatusColors::orange.resolved(*this), 16, content), 0, Qt::AlignVCenter);
        auto* asks = CleanupViewFile::label("ИИ просит освободить место", TextStyle::headline, content);
        asks->setFont(CleanupViewFile::styled(*content, TextStyle::headline, true));
        row->addWidget(asks, 1);
        column->addLayout(row);
        if (!suggestion->reason.empty()) {
            auto* reason = CleanupViewFile::label(suggestion->reason, TextStyle::callout, content, true);
            CleanupViewFile::colour(reason, CleanupViewFile::secondary(*this));
            column->addWidget(reason);
        }
    }

    auto* note = CleanupViewFile::label("Удаляется только то, что восстановится само или скачается заново. Установщики уходят в Корзину.",
                       TextStyle::caption, content, true);
    CleanupViewFile::colour(note, CleanupViewFile::secondary(*this));
    column->addWidget(note);

    // Items too small to list are nothing to show: the list counts as empty without them.
    const bool nothingListed = CleanupTexts::listed(model.items()).empty();
    // The spinner is for a measurement with nothing to show. When items are already listed, they
    // stay visible while they are measured again.
    if (model.measuring() && nothingListed) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->setContentsMargins(0, 8, 0, 8);
        auto* spinner = new Spinner(content);
        row->addWidget(spinner, 0, Qt::AlignVCenter);
        row->addWidget(CleanupViewFile::label("Считаю размеры…", TextStyle::callout, content), 1);
        column->addLayout(row);
    } else if (nothingListed) {
        auto* nothing = CleanupViewFile::label("Чистить нечего.", TextStyle::callout, content);
        nothing->setContentsMargins(0, 8, 0, 8);
        column->addWidget(nothing);
    } else {
        // The list takes no more than its rows need, and gives up height first when the
        // window is short; a taller window grows only the flexible space under it.
        column->addWidget(makeItemList(content));
    }

    if (!model.userFolders()) {
        auto* block = new QVBoxLayout();
        block->setSpacing(2);
        auto* search = new LinkButton(QStringLiteral("Искать также в Загрузках, на Рабочем столе и в Документах"), content);
        // Allowing the folders starts a new measurement, so the link waits for a measurement or a
        // run to end.
        search->setEnabled(!model.measuring() && !model.running());
        // Queued, so the button's own click handling is over before the model changes and the
        // content is replaced. The model may be gone by then, hence the test.
        connect(search, &QPushButton::clicked, this, [this] { if (model_) model_->searchUserFolders(); }, Qt::QueuedConnection);
        block->addWidget(search, 0, Qt::AlignLeading);
        auto* hint = CleanupViewFile::label("Старые установщики и папки сборки проектов.", TextStyle::caption2, content, true);
        CleanupViewFile::colour(hint, CleanupViewFile::secondary(*this));
        block->addWidget(hint);
        column->addLayout(block);
    }

    auto* uninstall = new LinkButton(QStringLiteral("Удалить ненужные программы…"), content);
    uninstall->setFont(CleanupViewFile::styled(*content, TextStyle::caption));
    // Closing comes first, so a proposal the close answers is dealt with before the uninstaller
    // opens. The lambda holds copies of both calls and reads nothing from the view after close()
    // has run.
    connect(uninstall, &QPushButton::clicked, this, [close = close_, open = openUninstall_] {
        if (close) close();
        if (open) open();
    }, Qt::QueuedConnection);
    column->addWidget(uninstall, 0, Qt::AlignLeading);

    if (const auto& result = model.result()) {
        auto* line = CleanupViewFile::label(CleanupTexts::resultLine(*result), TextStyle::callout, content);
        line->setFont(CleanupViewFile::styled(*content, TextStyle::callout, true));
        CleanupViewFile::colour(line, StatusColors::green.resolved(*this));
        line->setToolTip(QString::fromStdString(CleanupTexts::resultTooltip(*result)));
        column->addWidget(line);
    }

    column->addStretch(0);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    if (model.running()) bottom->addWidget(new Spinner(content), 0, Qt::AlignVCenter);
    auto* done = new QPushButton(QStringLiteral("Готово"), content);
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, [close = close_] { if (close) close(); }, Qt::QueuedConnection);
    bottom->addWidget(done);
    // The sum covers selected items of known size, including those too small to be listed, so it
    // can exceed what the ticked rows add up to.
    auto* clean = new QPushButton(QString::fromStdString(CleanupTexts::cleanButtonTitle(model.selectedBytes())), content);
    clean->setObjectName(QStringLiteral("cleanButton"));
    // Prominent, but not the default: Return never starts a cleaning.
    clean->setAutoDefault(false);
    TavrinDesign::makeProminent(*clean);
    // The selection is tested, not its bytes: items of unknown size alone still enable the button.
    // A run or a measurement under way blocks it.
    clean->setEnabled(!model.selected().empty() && !model.running() && !model.measuring());
    connect(clean, &QPushButton::clicked, this, [this] { if (model_) model_->cleanSelected(); }, Qt::QueuedConnection);
    bottom->addWidget(clean);
    column->addLayout(bottom);
    return content;
}

QWidget* CleanupView::makeItemList(QWidget* parent) {
    CleanupModel& model = *model_;
    auto* list = new CleanupViewFile::ItemList(parent);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // listed() returns copies, which live only as long as this loop.
    for (const Cleanup::Item& item : CleanupTexts::listed(model.items())) {
        auto* row = new QWidget(list);
        row->setToolTip(QString::fromStdString(CleanupTexts::itemTooltip(item)));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* tick = new QCheckBox(row);
        tick->setAccessibleName(QString::fromStdString(CleanupTexts::title(item, language_)));
        // The state is set before the signal is connected. The other way round, each build would
        // report its ticks to the model as if the owner had made them.
        tick->setChecked(model.selected().contains(item.id));
        // A skipped item cannot be ticked, and during a run the selection stays fixed from this
        // side.
        tick->setEnabled(!item.skipped && !model.running());
        // The id is captured by value, because the item it comes from ends with the loop and the
        // handler runs later.
        connect(tick, &QCheckBox::toggled, this, [this, id = item.id](bool on) { if (model_) model_->setSelected(id, on); },
                Qt::QueuedConnection);
        line->addWidget(tick, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        auto* head = new QHBoxLayout();
        auto* title = new QLabel(QString::fromStdString(CleanupTexts::title(item, language_)), row);
        title->setTextFormat(Qt::PlainText);
        CleanupViewFile::leading(title);
        head->addWidget(title, 1);
        auto* size = CleanupViewFile::label(CleanupTexts::sizeText(item), TextStyle::callout, row);
        CleanupViewFile::colour(size, CleanupViewFile::secondary(*this));
        head->addWidget(size);
        texts->addLayout(head);
        auto* afterText = CleanupViewFile::label(CleanupTexts::after(item, language_), TextStyle::caption2, row, true);
        CleanupViewFile::colour(afterText, CleanupViewFile::secondary(*this));
        texts->addWidget(afterText);
        if (item.skipped) {
            auto* skip = CleanupViewFile::label(CleanupTexts::skipNote(item, language_), TextStyle::caption2, row, true);
            CleanupViewFile::colour(skip, StatusColors::orange.resolved(*this));
            texts->addWidget(skip);
        }
        line->addLayout(texts, 1);
        rows->addWidget(row);
    }
    auto* scroll = new CleanupViewFile::ItemScroll(parent);
    // The list already has its layout, which QScrollArea needs at this point. The scroll area now
    // owns the list, in place of `parent`.
    scroll->setWidget(list);
    // The list follows the viewport's width, so its wrapped texts reflow when the window is
    // resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Preferred lets the layout go below the height the list asks for, and the zero minimum hint
    // sets no floor to that.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() switches the list's background filling on, so it can be switched off only after
    // that call. The window's background then shows through.
    list->setAutoFillBackground(false);
    return scroll;
}
