/*
 * Shows this Mac and its peers as clickable cards in a scrolling grid whose column count follows
 * the width. A card's position in the list is its identity: 0 is this Mac and i is peer i - 1, and
 * replacing, placing and clicking all rely on that. New data does not alter a card; a new one
 * takes over its index and its cell.
 */
#include "Tavrin_Kelvane/Macs/AllMacsView.hpp"

#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Macs/MacCard.hpp"
#include "Tavrin_Kelvane/Macs/MacCardTexts.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

AllMacsView::AllMacsView(Options options, QWidget* parent) : QScrollArea(parent), options_(std::move(options)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_ = new QWidget(this);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(10);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(spacing);
    grid_->setVerticalSpacing(spacing);
    column->addLayout(grid_);
    // Runs one past the peers to make room for this Mac: two peers give three cards.
    for (std::size_t i = 0; i <= options_.peers.size(); ++i) cards_.push_back(makeCard(i));
    if (options_.peers.empty()) {
        QLabel* invite = accessLabel(QStringLiteral("Добавьте другие Mac с Tavrin Kelvane, чтобы видеть их нагрузку здесь."),
                                     TavrinDesign::TextStyle::callout, Tint::secondary, true, page_);
        invite->setAlignment(Qt::AlignCenter);
        column->addWidget(invite);
        add_ = new QPushButton(QStringLiteral("Добавить Mac…"), page_);
        connect(add_, &QPushButton::clicked, this, [this] {
            if (options_.add) options_.add();
        });
        column->addWidget(add_, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    // The page is handed over once its layout is in place, as QScrollArea expects; from then on
    // the scroll area owns it.
    setWidget(page_);
    place();
}

// Index 0 is this Mac; index i the peer i - 1.
QWidget* AllMacsView::makeCard(std::size_t index) {
    QWidget* card = nullptr;
    if (index == 0) {
        card = new MacCard(options_.localName, "этот Mac", options_.local, page_);
    } else {
        const Remote::MacPeer& peer = *options_.peers[index - 1];
        card = new MacCard(peer.paired().macName,
                           MacCardTexts::linkLine(peer.state(), peer.viaRelay(), options_.relayHost),
                           MacCardTexts::shownStatus(peer), page_);
    }
    // Never narrower than its figures need.
    card->setMinimumWidth(std::max(minimumColumn, card->minimumSizeHint().width()));
    card->setCursor(Qt::PointingHandCursor);
    // Lets the shared event filter tell which card was clicked; a replacement carries the same
    // index.
    card->setProperty("macIndex", static_cast<qulonglong>(index));
    card->installEventFilter(this);
    return card;
}

void AllMacsView::replaceCard(std::size_t index) {
    QWidget* old = cards_[index];
    cards_[index] = makeCard(index);
    // The new card is put into the old one's cell here, because the placing below returns early
    // while the number of columns stays the same. Without columns there is no cell yet.
    if (columns_ > 0) {
        const int at = static_cast<int>(index);
        grid_->removeWidget(old);
        grid_->addWidget(cards_[index], at / columns_, at % columns_, Qt::AlignTop);
    }
    old->hide();
    // Deleted later, as the old card may still be handling an event.
    old->deleteLater();
    place();
}

void AllMacsView::setLocal(const std::optional<RemoteStatus>& local) {
    options_.local = local;
    replaceCard(0);
}

void AllMacsView::peerChanged(const Remote::MacPeer* peer) {
    // Peers are matched by address; a pointer that is not in the list changes nothing.
    for (std::size_t i = 0; i < options_.peers.size(); ++i)
        if (options_.peers[i].get() == peer) replaceCard(i + 1);
}

// As many columns as the width holds, each at least the minimum width and as wide as the
// widest card would be with its texts whole.
void AllMacsView::place() {
    int column = minimumColumn;
    for (const QWidget* card : cards_) column = std::max(column, card->sizeHint().width());
    const int room = viewport()->width() - 2 * inset;
    // n columns need n widths and n - 1 gaps, so one gap is added to the room before dividing. If
    // the room were 920, the gap 10 and the column 300, this would give 930 / 310 = 3. A view
    // narrower than one card still gets one column.
    const int columns = std::max(1, (room + spacing) / (column + spacing));
    if (columns == columns_) return;
    columns_ = columns;
    for (QWidget* card : cards_) grid_->removeWidget(card);
    // A QGridLayout never lowers its column count, so going from three columns to two would leave
    // the third with its stretch, still taking up width.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    // Fills row by row: with three columns, card 4 goes to row 1, column 1.
    for (int i = 0; i < static_cast<int>(cards_.size()); ++i)
        grid_->addWidget(cards_[static_cast<std::size_t>(i)], i / columns_, i % columns_, Qt::AlignTop);
    for (int c = 0; c < columns_; ++c) grid_->setColumnStretch(c, 1);
}

void AllMacsView::resizeEvent(QResizeEvent* event) {
    // The base class goes first, since it updates the scroll bar, which can change the viewport
    // width measured next.
    QScrollArea::resizeEvent(event);
    place();
}

bool AllMacsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QVariant index = watched->property("macIndex");
        // Without a select callback the release is passed on like any other event.
        if (index.isValid() && options_.select) {
            const std::size_t i = index.toULongLong();
            // This Mac is named by the fixed word, a peer by its own id. An index beyond the peers
            // selects nothing, yet the release still counts as handled.
            if (i == 0) options_.select("this");
            else if (i <= options_.peers.size()) options_.select(options_.peers[i - 1]->id());
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}
