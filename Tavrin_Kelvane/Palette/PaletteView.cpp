/*
 * Shows a search field over a list that is ranked again on every text change. setCommands prepares
 * the commands and calls rerank, which refills shown_ and the list together: row n of the list
 * stands for shown_[n], an index into options_.commands, and runRow depends on that match. The
 * field keeps the keyboard focus, so an event filter on it serves the arrows, Return and Escape.
 * Running a command and closing are left to callbacks in the options.
 */
#include "Tavrin_Kelvane/Palette/PaletteView.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"

#include "TavrinDesign/Foreground.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainterPath>
#include <QVBoxLayout>

#include <unordered_map>

namespace {

constexpr int rowHeight = 28;
// Qt::UserRole itself holds the command's id, so the detail takes the next role.
constexpr int detailRole = Qt::UserRole + 1;

// A row: the title at the leading edge, the detail in the secondary colour at the trailing
// edge; the selected row on the highlight.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& colors = option.palette;
        if (selected) {
            QPainterPath shape;
            // The highlight is inset by one pixel above and below, which makes it 26 pixels high
            // in a row of 28.
            shape.addRoundedRect(QRectF(option.rect).adjusted(0, 1, 0, -1), 5, 5);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(shape, colors.color(QPalette::Highlight));
        }
        const QRect text = option.rect.adjusted(10, 0, -10, 0);
        const Qt::Alignment leading = Qt::AlignVCenter | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        const Qt::Alignment trailing = Qt::AlignVCenter | (option.direction == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
        const QString detail = index.data(detailRole).toString();
        painter->setFont(option.font);
        painter->setPen(selected ? colors.color(QPalette::HighlightedText) : TavrinDesign::primaryForeground(colors));
        // The detail keeps its full width plus a gap of 16 pixels and the title gets the rest. In
        // a row 500 wide the margins leave 480, a detail of 100 leaves 364, and a longer title is
        // elided to that. Without a detail the title has all 480.
        const int detailWidth = detail.isEmpty() ? 0 : option.fontMetrics.horizontalAdvance(detail) + 16;
        const QRect titleRect = option.direction == Qt::RightToLeft ? text.adjusted(detailWidth, 0, 0, 0)
                                                                    : text.adjusted(0, 0, -detailWidth, 0);
        painter->drawText(titleRect, leading,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                        titleRect.width()));
        if (!detail.isEmpty()) {
            painter->setPen(selected ? colors.color(QPalette::HighlightedText)
                                     : TavrinDesign::secondaryForeground(colors));
            painter->drawText(text, trailing, detail);
        }
        painter->restore();
    }
};

}  // namespace

PaletteView::PaletteView(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setFixedSize(width, height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(options_.prompt);
    field_->setAccessibleName(options_.prompt);
    field_->setClearButtonEnabled(true);
    // The filter sees key presses before the line edit does, so the arrows and Return can act on
    // the list while the user types.
    field_->installEventFilter(this);
    layout->addWidget(field_);
    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    list_->setItemDelegate(new RowDelegate(list_));
    matchListToPanel();
    // A click on a row must not take the focus from the field, or typing and the keys handled by
    // its filter would stop working.
    list_->setFocusPolicy(Qt::NoFocus);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { runRow(list_->row(item)); });
    layout->addWidget(list_, 1);
    empty_ = paneNote(QStringLiteral("Ничего не нашлось"), this);
    empty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_, 1);
    connect(field_, &QLineEdit::textChanged, this, [this] { rerank(); });
    // This comes last because rerank reads the field and changes both the list and the note. The
    // commands and usage are moved into the parameters first and then back into options_, so
    // nothing is moved onto itself.
    setCommands(std::move(options_.commands), std::move(options_.usage));
}

void PaletteView::setCommands(std::vector<PaletteCommand> commands, CommandPalette::UsageMap usage) {
    options_.commands = std::move(commands);
    options_.usage = std::move(usage);
    // The prepared entries must be rebuilt whenever the commands change: rerank looks up each
    // ranked id among the current commands.
    prepared_.clear();
    prepared_.reserve(options_.commands.size());
    for (const PaletteCommand& c : options_.commands)
        prepared_.push_back(CommandPalette::prepare({c.id, c.title, c.keywords}));
    rerank();
}

void PaletteView::rerank() {
    // A clock given in the options takes the place of the real one, so ranking by usage can be run
    // at a chosen time.
    const Date now = options_.now ? options_.now() : Clock::now();
    const std::vector<std::string> ids =
        CommandPalette::rank(prepared_, field_->text().toStdString(), options_.usage, now);
    std::unordered_map<std::string, std::size_t> index;
    // Ranking returns ids, and this map leads back to positions in the commands. When an id occurs
    // twice, emplace keeps the first position.
    for (std::size_t i = 0; i < options_.commands.size(); ++i) index.emplace(options_.commands[i].id, i);
    shown_.clear();
    list_->clear();
    for (const std::string& id : ids) {
        // The cut is made in ranked order, so what is left out is the tail of the ranking.
        if (shown_.size() == static_cast<std::size_t>(shownAtMost)) break;
        // at() throws for an id that is not among the commands, which is why prepared_ and
        // options_.commands have to stay in step.
        const std::size_t i = index.at(id);
        shown_.push_back(i);
        const PaletteCommand& c = options_.commands[i];
        auto* item = new QListWidgetItem(qtText(c.title), list_);
        item->setData(Qt::UserRole, qtText(c.id));
        item->setData(detailRole, qtText(c.detail));
        item->setToolTip(qtText(c.detail));
    }
    // Clearing the list leaves no current row. Selecting the first one lets Return run the top
    // result without an arrow key.
    if (!shown_.empty()) list_->setCurrentRow(0);
    // The list and the note take turns in the same space: exactly one of them is set visible.
    list_->setVisible(!shown_.empty());
    empty_->setVisible(shown_.empty());
}

std::vector<std::string> PaletteView::shownIds() const {
    std::vector<std::string> ids;
    for (const std::size_t i : shown_) ids.push_back(options_.commands[i].id);
    return ids;
}

void PaletteView::runRow(int row) {
    // currentRow() is -1 when nothing is selected, so Return on an empty result ends here.
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return;
    // A copy: running may list the commands anew.
    const PaletteCommand command = options_.commands[shown_[static_cast<std::size_t>(row)]];
    if (options_.run) options_.run(command);
}

// Returning true keeps a handled key from the line edit. Other keys leave the switch and reach the
// field as usual, which is how typing still works.
bool PaletteView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int last = static_cast<int>(shown_.size()) - 1;
        switch (key->key()) {
        case Qt::Key_Down:
            // The selection stops at the ends and does not wrap: with five rows, Down on row 4
            // stays on 4. On an empty list the key is still consumed.
            if (last >= 0) list_->setCurrentRow(std::min(list_->currentRow() + 1, last));
            return true;
        case Qt::Key_Up:
            if (last >= 0) list_->setCurrentRow(std::max(list_->currentRow() - 1, 0));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: runRow(list_->currentRow()); return true;
        case Qt::Key_Escape:
            if (options_.close) options_.close();
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The rows sit on the panel itself.
void PaletteView::matchListToPanel() {
    QPalette listColors = palette();
    // The list paints its background with Base, so Base takes the panel's Window colour.
    listColors.setColor(QPalette::Base, palette().color(QPalette::Window));
    list_->setPalette(listColors);
}

void PaletteView::changeEvent(QEvent* event) {
    // Base is set explicitly on the list and so no longer follows the panel's palette; it has to
    // be copied again after each change. Setting the list's palette notifies the list and not this
    // widget, so this does not call itself.
    if (event->type() == QEvent::PaletteChange) matchListToPanel();
    QWidget::changeEvent(event);
}

void PaletteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus returns to the field each time the palette is shown, ready for typing.
    field_->setFocus();
}
