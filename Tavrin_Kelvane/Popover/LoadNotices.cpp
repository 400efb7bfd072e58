/*
 * Keeps three stacked notices and decides on each display() which of them are visible. The link
 * row and the low-power line are built once and only shown or hidden, while the moved-folder rows
 * are remade when their data changes. Clicks leave as openSection with the section to open, so the
 * widget does no navigation itself.
 */
#include "Tavrin_Kelvane/Popover/LoadNotices.hpp"

#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"
#include "Tavrin_Kelvane/Popover/RowButton.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int noticeSpacing = 6;
constexpr int noticeLinkSpacing = 14;
constexpr int noticeSymbolSide = 16;

}  // namespace

LoadNotices::LoadNotices(QWidget* parent) : QWidget(parent) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(noticeSpacing);

    lowSpace_ = new QWidget(this);
    auto* links = new QHBoxLayout(lowSpace_);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(noticeLinkSpacing);
    auto* cleanup = new LinkButton(QStringLiteral("Очистка…"), lowSpace_);
    auto* space = new LinkButton(QStringLiteral("Место на диске…"), lowSpace_);
    connect(cleanup, &LinkButton::clicked, this, [this] { Q_EMIT openSection(MainSection::cleanup); });
    connect(space, &LinkButton::clicked, this, [this] { Q_EMIT openSection(MainSection::disk); });
    links->addWidget(cleanup);
    links->addWidget(space);
    links->addStretch(1);
    stack_->addWidget(lowSpace_);

    // The rows get a container of their own, so the whole list is hidden at once and keeps its
    // place between the links and the low-power line.
    moved_ = new QWidget(this);
    movedLayout_ = new QVBoxLayout(moved_);
    movedLayout_->setContentsMargins(0, 0, 0, 0);
    movedLayout_->setSpacing(noticeSpacing);
    stack_->addWidget(moved_);

    lowPower_ = new QueueWidgets::LineText(QStringLiteral("Режим энергосбережения"), font(), Tint::secondary, true,
                                           false, this);
    stack_->addWidget(lowPower_);
}

void LoadNotices::display(const SystemMetrics& metrics, std::optional<std::int64_t> lowDiskGB,
                          const std::vector<Relocation::Record>& movedAway) {
    lowSpace_->setVisible(LoadPageFigures::showsLowSpaceLinks(metrics, lowDiskGB));
    lowPower_->setVisible(metrics.lowPowerMode);

    std::vector<MovedFolders::Row> moves = MovedFolders::rows(movedAway);
    // Rows are rebuilt only when the data differs from what is shown, so a repeated display() with
    // the same moves leaves the widgets, and a press in progress, alone.
    if (moves != shownMoves_) {
        // Deleting a row takes it out of movedLayout_ and deletes its children too. Pointers a
        // caller took earlier from movedRows() are dead after this.
        for (RowButton* row : movedRows_) delete row;
        movedRows_.clear();
        for (const MovedFolders::Row& move : moves) {
            auto* row = new RowButton(moved_);
            // Its line wraps: the row takes the page's width and the height the wrapped line needs.
            row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            row->setToolTip(QStringLiteral("Эти папки перенесены на внешний диск. Кэши пока заполняются на Mac "
                                           "заново; остальное появится, когда диск подключат."));
            const QString text = QString::fromStdString(MovedFolders::rowText(move));
            // The text sits in a child widget, not in the button itself, so the button is given it
            // as its accessible name.
            row->setAccessibleName(text);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(noticeSpacing);
            line->addWidget(new FrameSymbols::SymbolView("externaldrive.badge.xmark", Tint::secondary, noticeSymbolSide, row),
                            0, Qt::AlignTop);
            line->addWidget(new QueueWidgets::WrapText(text, font(), Tint::secondary, 0, row), 1);
            connect(row, &RowButton::clicked, this, [this] { Q_EMIT openSection(MainSection::move); });
            movedLayout_->addWidget(row);
            // A child created after its parent is on screen is not shown along with it; the
            // explicit call makes the row visible in this same pass.
            row->show();
            movedRows_.push_back(row);
        }
        // Comes after the loop, which still reads `moves`; the stored list is what the next
        // display() compares against.
        shownMoves_ = std::move(moves);
    }
    // Runs on unchanged data as well. An empty list is hidden, so the stack leaves no spacing for
    // it.
    moved_->setVisible(!movedRows_.empty());
}
