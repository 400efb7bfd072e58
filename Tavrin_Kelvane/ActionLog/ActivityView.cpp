#include "Tavrin_Kelvane/ActionLog/ActivityView.hpp"

#include "Tavrin_Kelvane/ActionLog/ActivityLines.hpp"
#include "Tavrin_Kelvane/MainWindow/SectionSymbols.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr std::string_view serviceKey = "logShowService";

// The empty log's symbol, large and in the tertiary colour.
class EmptySymbol : public QWidget {
public:
    explicit EmptySymbol(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("emptySymbol"));
        const int side = static_cast<int>(QFontMetricsF(font()).height() * 2.2);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(SectionSymbols::anyPath("clock.arrow.circlepath", QRectF(rect())),
                         palette().color(QPalette::PlaceholderText));
    }
};

}  // namespace

ActivityView::ActivityView(Monitor& monitor, Options options, QWidget* parent)
    : QWidget(parent), monitor_(&monitor), options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return Clock::now(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 10, 20, 10);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Найти в событиях"));
    search_->setClearButtonEnabled(true);
    search_->setMaximumWidth(280);
    // The field takes the row's room first, up to its width, so that at a large text size
    // its placeholder still reads whole.
    header->addWidget(search_, 1);
    header->addStretch(0);
    service_ = new QCheckBox(QStringLiteral("Служебные записи"), this);
    service_->setChecked(StoredOptions::flag(serviceKey, false));
    header->addWidget(service_);
    layout->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    stack_ = new QStackedWidget(this);
    list_ = new QListWidget(stack_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setWordWrap(true);
    stack_->addWidget(list_);

    auto* empty = new QWidget(stack_);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(new EmptySymbol(empty), 0, Qt::AlignHCenter);
    emptyTitle_ = new QLabel(empty);
    QFont headline = emptyTitle_->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    emptyTitle_->setFont(headline);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    column->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    emptyText_ = new QLabel(QStringLiteral("Здесь будет записано, что Kelvane или ИИ остановили, закрыли, очистили или "
                                           "предложили, и кто подключался к этому Mac."),
                            empty);
    emptyText_->setWordWrap(true);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setMaximumWidth(380);
    emptyText_->setForegroundRole(QPalette::PlaceholderText);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(emptyText_, 4);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addStretch(1);
    stack_->addWidget(empty);
    layout->addWidget(stack_, 1);

    tick_ = new QTimer(this);
    tick_->setInterval(reloadMs);
    connect(tick_, &QTimer::timeout, this, [this] { reload(); });
    connect(search_, &QLineEdit::textChanged, this, [this] { redraw(); });
    connect(service_, &QCheckBox::toggled, this, [this](bool on) {
        StoredOptions::setFlag(serviceKey, on);
        redraw();
    });
    redraw();
}

void ActivityView::reload() {
    loaded_ = options_.log ? VantorStore::newestActions(*options_.log, newest) : VantorStore::newestActions(newest);
    redraw();
}

std::vector<std::string> ActivityView::lines() const {
    std::vector<std::string> out;
    if (stack_->currentWidget() != list_) return out;
    for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->text().toStdString());
    return out;
}

void ActivityView::redraw() {
    static const std::vector<VantorStore::Action> none;
    const std::vector<VantorStore::Action>& entries = loaded_ ? *loaded_ : monitor_ ? monitor_->actions() : none;
    const std::string query = search_->text().toStdString();
    const std::vector<ActivityLines::Line> shown = ActivityLines::listed(entries, service_->isChecked(), query, options_.now());
    // The selected entry stays selected wherever the new lines put it.
    const QListWidgetItem* current = list_->currentItem();
    const QString selected = current && current->isSelected() ? current->data(Qt::UserRole).toString() : QString();
    const int offset = list_->verticalScrollBar()->value();
    list_->clear();
    for (const ActivityLines::Line& line : shown) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.text), list_);
        item->setData(Qt::UserRole, QString::fromStdString(line.id));
        if (!selected.isEmpty() && item->data(Qt::UserRole).toString() == selected) list_->setCurrentItem(item);
    }
    // Without a selection the list stays where it was scrolled.
    if (list_->selectedItems().isEmpty()) list_->verticalScrollBar()->setValue(offset);
    emptyTitle_->setText(query.empty() ? QStringLiteral("Пока ничего не происходило") : QStringLiteral("Ничего не нашлось"));
    emptyText_->setVisible(query.empty());
    stack_->setCurrentIndex(shown.empty() ? 1 : 0);
}

void ActivityView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
    tick_->start();
}

void ActivityView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tick_->stop();
}
