/*
 * Fills a list with headers and section rows, and keeps each row's section, badge and least height
 * in item data roles. BadgeDelegate reads those roles to measure and paint, so setBadge changes
 * the data and the view follows. A user's choice travels from currentItemChanged to chosen_, while
 * select() raises selecting_ to keep its own change silent. Whatever can change a row's width must
 * be followed by fitWidth, as the badge, font and style paths do.
 */
#include "Tavrin_Kelvane/MainWindow/MainSidebar.hpp"

#include "Tavrin_Kelvane/MainWindow/SectionSymbols.hpp"
#include "TavrinDesign/StatusColors.hpp"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Set on section rows and left unset on headers; an invalid value under this role is how the code
// tells a header from a section.
constexpr int sectionRole = Qt::UserRole + 1;
constexpr int badgeRole = Qt::UserRole + 2;
constexpr int warningRole = Qt::UserRole + 3;
// The least height of a row (a header's is its own).
constexpr int heightRole = Qt::UserRole + 4;

// A badge's text is a little smaller than its row's, in a capsule this much wider, this far
// from the row's trailing edge and at least this far from the title.
constexpr int badgePadding = 12;
constexpr int badgeEdge = 8;
constexpr int badgeGap = 6;

// Scales from the row's own font, so a 10 pt row gets an 8.5 pt badge. sizeHint and paint both use
// it, which keeps the measured and the drawn width equal.
QFont badgeFont(const QFont& row) {
    QFont font = row;
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// Draws a row as the list does, then its badge at the trailing edge: a number in a
// rounded capsule, a warning as orange text. A row asks for the width of its symbol, its
// title and its badge side by side, so none of them is cut or covered.
class BadgeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style measures the symbol and title first, and the badge's room is added after. fitWidth
    // depends on this result through sizeHintForColumn, so anything paint places beside the title
    // must be counted here.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem row(option);
        initStyleOption(&row, index);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), option.widget);
        // A badge text 20 pixels wide adds 6 + 20 + 12 + 8 = 46 pixels to the row.
        if (const QString badge = index.data(badgeRole).toString(); !badge.isEmpty())
            size.rwidth() += badgeGap + QFontMetrics(badgeFont(row.font)).horizontalAdvance(badge) + badgePadding + badgeEdge;
        // Width 0 leaves the measured width as it is; the height is raised to the role's value and
        // never lowered, so large text still gets the room it needs.
        return size.expandedTo(QSize(0, index.data(heightRole).toInt()));
    }

    // The base class draws the background, selection, symbol and title first, so the badge lies on
    // top of them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString text = index.data(badgeRole).toString();
        if (text.isEmpty()) return;
        const bool warning = index.data(warningRole).toBool();
        const QFont font = badgeFont(option.font);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(text) + badgePadding;
        const int height = metrics.height() + 2;
        const bool rtl = option.direction == Qt::RightToLeft;
        // The box is measured from the trailing edge, which is the left one in a right-to-left
        // layout. In a row whose right() is 219, a badge 32 wide starts at 219 - 8 - 32 = 179.
        const QRect box(rtl ? option.rect.left() + badgeEdge : option.rect.right() - badgeEdge - width,
                        option.rect.center().y() - height / 2, width, height);
        // The painter is shared with the other rows, so the pen, brush, font and hint set here are
        // put back by restore().
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setFont(font);
        if (warning) {
            painter->setPen(TavrinDesign::StatusColors::orange.resolved(option.palette));
        } else {
            QColor fill = option.palette.color(QPalette::WindowText);
            fill.setAlphaF(0.14);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(box, height / 2.0, height / 2.0);
            painter->setPen(option.palette.color(QPalette::WindowText));
        }
        painter->drawText(box, Qt::AlignCenter, text);
        painter->restore();
    }
};

// The section's symbol: in the accent colour, and in the selection's text colour on the
// selected row.
QIcon symbolIcon(MainSection section, const QWidget& widget) {
    return SectionSymbols::icon(MainSections::symbol(section), widget.palette().color(QPalette::Highlight),
                                widget.palette().color(QPalette::HighlightedText), 16, widget);
}

}  // namespace

// Walks the groups on the outside and the given sections on the inside, so the order of groups
// comes from allMainGroups and the order within a group from `listed`.
MainSidebar::MainSidebar(const std::vector<MainSection>& listed, std::function<void(MainSection)> chosen, QWidget* parent)
    : QListWidget(parent), chosen_(std::move(chosen)) {
    setItemDelegate(new BadgeDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(QStringLiteral("Разделы"));
    for (const MainGroup group : allMainGroups) {
        // A header is added when the first section of its group turns up, so a group with no
        // listed section leaves no header behind. `top` counts as headed from the start.
        bool headed = group == MainGroup::top;
        for (const MainSection section : listed) {
            if (MainSections::group(section) != group) continue;
            if (!headed) {
                auto* header = new QListWidgetItem(QString::fromUtf8(MainSections::groupTitle(group).data(),
                                                                     static_cast<int>(MainSections::groupTitle(group).size())),
                                                   this);
                // Without flags the header can be neither selected nor chosen with the mouse or
                // keys.
                header->setFlags(Qt::NoItemFlags);
                QFont font = header->font();
                font.setBold(true);
                font.setPointSizeF(font.pointSizeF() * 0.85);
                header->setFont(font);
                header->setForeground(palette().color(QPalette::PlaceholderText));
                header->setData(heightRole, 30);
                headed = true;
            }
            const std::string_view title = MainSections::title(section);
            auto* row = new QListWidgetItem(symbolIcon(section, *this),
                                            QString::fromUtf8(title.data(), static_cast<int>(title.size())), this);
            row->setData(sectionRole, static_cast<int>(section));
            row->setData(heightRole, 28);
        }
    }
    fitWidth();
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current, QListWidgetItem* previous) {
        if (selecting_) return;
        // An empty selection is not taken: the list keeps one section.
        if (!current || !current->data(sectionRole).isValid()) {
            // Going back emits currentItemChanged again with the old row as the current one, so
            // chosen_ is called with the section already shown. The receiver must take a repeated
            // section without harm, as MainWindow::showSection does by returning early.
            if (previous) setCurrentItem(previous);
            return;
        }
        if (chosen_) chosen_(static_cast<MainSection>(current->data(sectionRole).toInt()));
    });
}

// The isValid check matters: a header's missing value converts to 0, which is also the value of
// MainSection::overview, so without it a header could be taken for that section.
QListWidgetItem* MainSidebar::rowOf(MainSection section) const {
    for (int i = 0; i < count(); ++i) {
        const QVariant value = item(i)->data(sectionRole);
        if (value.isValid() && value.toInt() == static_cast<int>(section)) return item(i);
    }
    return nullptr;
}

// A section that is not listed leaves the selection as it was. The flag is up during
// setCurrentItem because the signal is handled inside that call.
void MainSidebar::select(MainSection section) {
    QListWidgetItem* row = rowOf(section);
    if (!row) return;
    selecting_ = true;
    setCurrentItem(row);
    selecting_ = false;
}

std::optional<MainSection> MainSidebar::selected() const {
    const QListWidgetItem* row = currentItem();
    if (!row || !row->data(sectionRole).isValid()) return std::nullopt;
    return static_cast<MainSection>(row->data(sectionRole).toInt());
}

QStringList MainSidebar::rowTexts() const {
    QStringList texts;
    for (int i = 0; i < count(); ++i) texts << item(i)->text();
    return texts;
}

// The badge is kept in badges_ even when the section has no row, so badge() answers for unlisted
// sections too.
void MainSidebar::setBadge(MainSection section, std::optional<SectionBadges::Badge> badge) {
    if (badge) badges_[section] = *badge;
    else badges_.erase(section);
    if (QListWidgetItem* row = rowOf(section)) {
        // An empty text is what the delegate reads as no badge, so clearing needs no separate
        // role.
        row->setData(badgeRole, badge ? QString::fromStdString(badge->text) : QString());
        row->setData(warningRole, badge && badge->warning);
    }
    fitWidth();
}

std::optional<SectionBadges::Badge> MainSidebar::badge(MainSection section) const {
    const auto found = badges_.find(section);
    if (found == badges_.end()) return std::nullopt;
    return found->second;
}

// QWidget::minimumWidth() is the live minimum set by fitWidth; unqualified, the name would mean
// the class constant 190. With a live minimum of 250 the hint is 250, with 190 it is the ideal
// 220.
QSize MainSidebar::sizeHint() const {
    return QSize(std::max(idealWidth, QWidget::minimumWidth()), QListWidget::sizeHint().height());
}

void MainSidebar::fitWidth() {
    // The widest row with room for the scroll bar, should the rows not all fit the height.
    const int widest = sizeHintForColumn(0) + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    // Both bounds move together so that the minimum cannot pass the maximum. If the widest row
    // needs 300, both become 300; if it needs 150, the usual 190 and 280 stand.
    setMinimumWidth(std::max(minimumWidth, widest));
    setMaximumWidth(std::max(maximumWidth, widest));
    updateGeometry();
}

void MainSidebar::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // Both events can change text widths or the scroll bar's size, on which the bounds rest.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitWidth();
}
