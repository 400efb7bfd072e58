#include "Tavrin_Kelvane/Palette/PaletteView.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <unordered_map>

PaletteView::PaletteView(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setFixedSize(width, height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(options_.prompt);
    field_->setAccessibleName(options_.prompt);
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    layout->addWidget(field_);
    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setFocusPolicy(Qt::NoFocus);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { runRow(list_->row(item)); });
    layout->addWidget(list_, 1);
    empty_ = paneNote(QStringLiteral("Ничего не нашлось"), this);
    empty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_, 1);
    connect(field_, &QLineEdit::textChanged, this, [this] { rerank(); });
    setCommands(std::move(options_.commands), std::move(options_.usage));
}

void PaletteView::setCommands(std::vector<PaletteCommand> commands, CommandPalette::UsageMap usage) {
    options_.commands = std::move(commands);
    options_.usage = std::move(usage);
    prepared_.clear();
    prepared_.reserve(options_.commands.size());
    for (const PaletteCommand& c : options_.commands)
        prepared_.push_back(CommandPalette::prepare({c.id, c.title, c.keywords}));
    rerank();
}

void PaletteView::rerank() {
    const Date now = options_.now ? options_.now() : Clock::now();
    const std::vector<std::string> ids =
        CommandPalette::rank(prepared_, field_->text().toStdString(), options_.usage, now);
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < options_.commands.size(); ++i) index.emplace(options_.commands[i].id, i);
    shown_.clear();
    list_->clear();
    for (const std::string& id : ids) {
        if (shown_.size() == static_cast<std::size_t>(shownAtMost)) break;
        const std::size_t i = index.at(id);
        shown_.push_back(i);
        const PaletteCommand& c = options_.commands[i];
        QString text = qtText(c.title);
        if (!c.detail.empty()) text += QStringLiteral("  —  ") + qtText(c.detail);
        auto* item = new QListWidgetItem(text, list_);
        item->setData(Qt::UserRole, qtText(c.id));
    }
    if (!shown_.empty()) list_->setCurrentRow(0);
    list_->setVisible(!shown_.empty());
    empty_->setVisible(shown_.empty());
}

std::vector<std::string> PaletteView::shownIds() const {
    std::vector<std::string> ids;
    for (const std::size_t i : shown_) ids.push_back(options_.commands[i].id);
    return ids;
}

void PaletteView::runRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return;
    // A copy: running may list the commands anew.
    const PaletteCommand command = options_.commands[shown_[static_cast<std::size_t>(row)]];
    if (options_.run) options_.run(command);
}

bool PaletteView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int last = static_cast<int>(shown_.size()) - 1;
        switch (key->key()) {
        case Qt::Key_Down:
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

void PaletteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    field_->setFocus();
}
