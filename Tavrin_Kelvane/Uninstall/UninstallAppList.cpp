/*
 * Shows the model's filtered apps by painting rows from a copied list and laying live quit
 * controls over those of running apps. A refresh takes the copy and rebuilds the items when the
 * apps or the quitting set differ; item i stands for element i of that copy, and painting, clicks
 * and centring rely on the match. The selection lives in the model, not in Qt's list. The frame is
 * drawn on the widget itself, the rows and the empty-list words on its viewport.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallAppList.hpp"

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallRunningControls.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <map>

namespace uninstallAppList {
namespace {

constexpr int iconSide = 20;
// Room kept in a running app's row when no controls widget is found over it.
constexpr int controlsWidth = 250;
constexpr double frameRadius = 6;

// The quit controls laid over a running app's row; a click beside them selects the row.
class RowControls : public QWidget {
public:
    RowControls(UninstallModel& model, const Uninstall::App& app, const UninstallWidgets::Hooks& hooks, QWidget* parent)
        : QWidget(parent), model_(model), app_(app) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        // The stretch pushes the controls to the trailing end, which is the left in a
        // right-to-left layout; the row painter frees room on that same side.
        row->addStretch(1);
        controls_ = UninstallRunningControls::make(model, app, hooks, true, this);
        row->addWidget(controls_);
    }

    // The width the controls take at the row's end, margins included.
    int reserved() const { return controls_->sizeHint().width() + 16; }

protected:
    // This widget covers the row, so the list's own clicked handler does not see the press, and
    // the check for a running removal is repeated here. Accepting the event keeps it from going on
    // to the viewport.
    void mousePressEvent(QMouseEvent* event) override {
        if (!model_.running()) model_.select(app_);
        event->accept();
    }

private:
    UninstallModel& model_;
    // Held by value: a refresh replaces the list's apps before it clears the items, so a reference
    // into the old ones would dangle while this widget still exists.
    Uninstall::App app_;
    QWidget* controls_ = nullptr;
};

// Paints one row from the list's apps.
class RowPainter : public QStyledItemDelegate {
public:
    RowPainter(UninstallAppList& list, UninstallModel& model) : QStyledItemDelegate(&list), list_(list), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFont caption = TavrinDesign::fontOfStyle(option.font, TavrinDesign::TextStyle::caption2);
        const int lines = QFontMetrics(option.font).height() + QFontMetrics(caption).height();
        return {200, std::max(iconSide, lines) + 8};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const std::size_t row = static_cast<std::size_t>(index.row());
        if (row >= list_.rows().size()) return;
        const Uninstall::App& app = list_.rows()[row];
        painter->save();
        const QRect r = option.rect;
        // The tint follows the model's selection, matched by path, as the list's own selection
        // mode is off.
        if (model_.selected() && model_.selected()->path == app.path) {
            QColor accent = option.palette.color(QPalette::Highlight);
            accent.setAlphaF(0.25F);
            painter->fillRect(r, accent);
        }
        const bool rtl = option.direction == Qt::RightToLeft;
        QRect content = r.adjusted(8, 4, -8, -4);
        if (app.running) {
            // The size stands just before the quit controls laid over the row.
            const auto* controls = dynamic_cast<const RowControls*>(list_.indexWidget(index));
            // In a row 560 px wide the content is 544; controls that reserve 136 leave 408 for the
            // icon, the texts and the size.
            const int reserved = controls ? controls->reserved() : controlsWidth;
            if (rtl) content.setLeft(content.left() + reserved);
            else content.setRight(content.right() - reserved);
        }
        // alignedRect mirrors the left alignment, so the icon moves to the right edge in a
        // right-to-left row.
        const QRect iconRect = QStyle::alignedRect(option.direction, Qt::AlignLeft | Qt::AlignVCenter,
                                                   QSize(iconSide, iconSide), content);
        icon(app.path).paint(painter, iconRect);
        // The window's text colours.
        const QPalette& colours = list_.parentWidget() ? list_.parentWidget()->palette() : option.palette;
        const QColor primary = TavrinDesign::primaryForeground(colours);
        const QColor secondary = TavrinDesign::secondaryForeground(colours);
        const QString size = QString::fromStdString(app.bytes ? formatByteSize(*app.bytes, model_.language()) : "—");
        QFont sizeFont = TavrinDesign::fontOfStyle(option.font, TavrinDesign::TextStyle::callout);
        sizeFont.setStyleHint(QFont::Monospace);
        const int sizeWidth = QFontMetrics(sizeFont).horizontalAdvance(size) + 4;
        // Keeps the name and subtitle clear of the icon on one side and the size on the other.
        // With content 408 px wide and a size needing 60, the text loses 28 and 68 and keeps 312;
        // right-to-left swaps the two sides.
        QRect textRect = content.adjusted(rtl ? sizeWidth + 8 : iconSide + 8, 0, rtl ? -(iconSide + 8) : -(sizeWidth + 8), 0);
        const QFont caption = TavrinDesign::fontOfStyle(option.font, TavrinDesign::TextStyle::caption2);
        const int nameHeight = QFontMetrics(option.font).height();
        const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        painter->setFont(option.font);
        painter->setPen(primary);
        painter->drawText(textRect, leading | Qt::TextSingleLine,
                          QFontMetrics(option.font).elidedText(QString::fromStdString(app.name), Qt::ElideRight,
                                                               textRect.width()));
        painter->setFont(caption);
        painter->setPen(secondary);
        // The subtitle starts one name line lower and is elided to the same width.
        painter->drawText(textRect.adjusted(0, nameHeight, 0, 0), leading | Qt::TextSingleLine,
                          QFontMetrics(caption).elidedText(QString::fromStdString(list_.subtitle(app)), Qt::ElideRight,
                                                           textRect.width()));
        painter->setFont(sizeFont);
        // Drawn in the whole content, not the text rectangle, which has already given up this
        // space.
        painter->drawText(content, (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, size);
        painter->restore();
    }

private:
    // Looks an icon up once for a path and then answers from the map, so repainting while
    // scrolling does not ask the file icon provider again. The map is mutable because paint is
    // const.
    QIcon icon(const std::string& path) const {
        auto found = icons_.find(path);
        if (found != icons_.end()) return found->second;
        QIcon made = QFileIconProvider().icon(QFileInfo(QString::fromStdString(path)));
        icons_.emplace(path, made);
        return made;
    }

    UninstallAppList& list_;
    UninstallModel& model_;
    mutable std::map<std::string, QIcon> icons_;
};

}  // namespace
}  // namespace uninstallAppList

using namespace uninstallAppList;

UninstallAppList::UninstallAppList(UninstallModel& model, UninstallWidgets::Hooks hooks, QWidget* parent)
    : QListWidget(parent), model_(model), hooks_(std::move(hooks)) {
    // The delegate is a child of the list and is deleted with it.
    setItemDelegate(new RowPainter(*this, model_));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // Qt then takes one size hint for all rows, so a row's height must not come to depend on its
    // app.
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The rows stand inside the painted frame, which shows through them.
    setViewportMargins(1, 1, 1, 1);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListWidget::clicked, this, [this](const QModelIndex& index) {
        const std::size_t row = static_cast<std::size_t>(index.row());
        // Unlike the press on a controls overlay, this one finds its app by row number, hence the
        // range check.
        if (model_.running() || row >= rows_.size()) return;
        model_.select(rows_[row]);
    });
}

std::string UninstallAppList::subtitle(const Uninstall::App& app) const {
    std::vector<std::string> parts;
    if (app.version && !app.version->empty()) parts.push_back(*app.version);
    if (app.running) parts.push_back(UninstallTexts::text("открыта", model_.language()));
    if (app.lastUsed)
        parts.push_back(UninstallTexts::text(
            "открывали %1", model_.language(), {UninstallTexts::relativeDate(*app.lastUsed, Clock::now(), model_.language())}));
    return Text::joined(parts, " · ");
}

// Asks for 120 px less height once an app is selected; refresh calls updateGeometry so that the
// layout reads this again.
QSize UninstallAppList::sizeHint() const { return {560, model_.selected() ? 200 : 320}; }

void UninstallAppList::refresh() {
    std::vector<Uninstall::App> rows = model_.filtered();
    // The quitting set counts as well, because the quit controls are created in this rebuild and
    // nowhere else in the list.
    if (rows != rows_ || model_.quitting() != quittingShown_) {
        rows_ = std::move(rows);
        quittingShown_ = model_.quitting();
        // Removes the old items together with the controls set on them, before new ones are added
        // in the order of the copied apps.
        clear();
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            auto* item = new QListWidgetItem(this);
            item->setData(Qt::UserRole, QString::fromStdString(rows_[i].path));
            if (rows_[i].running) setItemWidget(item, new RowControls(model_, rows_[i], hooks_, this));
        }
    }
    setMinimumHeight(model_.selected() ? 90 : 160);
    updateGeometry();
    // Needed even when the rows are unchanged: a new selection moves the tint without changing an
    // item.
    viewport()->update();
    const std::optional<std::string> selected =
        model_.selected() ? std::optional<std::string>(model_.selected()->path) : std::nullopt;
    const bool loadEnded = wasLoading_ && !model_.loading();
    // Scrolls when another app became selected, or when loading has just ended with one selected
    // and its row may have moved. The remembered values are updated after this test, as it
    // compares against the previous refresh.
    if ((selected && selected != selectedPath_) || (loadEnded && selected)) centreSelected();
    selectedPath_ = selected;
    wasLoading_ = model_.loading();
}

void UninstallAppList::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    // The constructor leaves the frame colours unset, so they must be worked out before the first
    // paint.
    paintFrame();
    centreSelected();
}

void UninstallAppList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // Rows keep the width they were laid out at: laid out again, they and the quit
    // controls over them follow a list made narrower or wider.
    if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
}

void UninstallAppList::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintFrame();
}

// Works out the two frame colours and asks for a repaint; the drawing itself is done in event.
void UninstallAppList::paintFrame() {
    // The text background of the appearance, in a rounded frame of the secondary colour;
    // painted rather than set by a style sheet, which would give the list and the quit
    // controls over its rows the application's palette in place of the window's.
    const QWidget& host = parentWidget() ? *parentWidget() : *this;
    const bool dark = TavrinDesign::appearanceOf(host) == TavrinDesign::Appearance::dark;
    frameEdge_ = TavrinDesign::primaryForeground(host.palette());
    frameEdge_.setAlphaF(0.3F);
    frameBackground_ = dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white);
    update();
}

bool UninstallAppList::event(QEvent* event) {
    // A paint event that arrives here is for the list widget around its viewport. The viewport's
    // own paint events reach paintEvent by another path, so the rows are still drawn.
    if (event->type() != QEvent::Paint) return QListWidget::event(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the 1 px line on whole pixels: at a width of 560 its centre runs
    // from 0.5 to 559.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), frameRadius, frameRadius);
    painter.fillPath(shape, frameBackground_);
    painter.strokePath(shape, QPen(frameEdge_, 1));
    // The base class is not called, so it draws no frame over this one.
    return true;
}

QString UninstallAppList::emptyText() const {
    if (!rows_.empty() || model_.loading()) return {};
    // The words about the name need both a query and some listed apps; with no apps at all the
    // general words are used even while a query is typed.
    const bool searching = !model_.query().empty() && !model_.apps().empty();
    return QString::fromStdString(
        UninstallTexts::text(searching ? "Нет программы с таким названием" : "Программ не нашлось", model_.language()));
}

// The base class paints the rows first and is done with the viewport before a second painter is
// opened on it.
void UninstallAppList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    const QString words = emptyText();
    if (words.isEmpty()) return;
    QPainter painter(viewport());
    const QWidget& host = parentWidget() ? *parentWidget() : *this;
    painter.setPen(TavrinDesign::secondaryForeground(host.palette()));
    painter.setFont(TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::callout));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, words);
}

// Finds the row by path. A selected app that the filter has hidden matches nothing, and the scroll
// position stays as it is.
void UninstallAppList::centreSelected() {
    if (!model_.selected()) return;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].path == model_.selected()->path) {
            scrollToItem(item(static_cast<int>(i)), QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}
