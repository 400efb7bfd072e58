/*
 * Builds the apps page once, as a column of two process sections around the heavy programs and two
 * links, and then refills it from snapshots. A follower passes snapshots to setSnapshot, which
 * derives one list for each section, hands it to that section's keyed rows and hides the section
 * when the list is empty. The heavy programs block follows the monitor by itself, so setSnapshot
 * does not touch it.
 */
#include "Tavrin_Kelvane/Apps/AppsPage.hpp"

#include "Tavrin_Kelvane/Apps/AppActions.hpp"
#include "Tavrin_Kelvane/Apps/HeavyProgramsBlock.hpp"
#include "Tavrin_Kelvane/Apps/KeyedRows.hpp"
#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"
#include "Tavrin_Kelvane/Apps/ProcessRows.hpp"
#include "Tavrin_Kelvane/Apps/SnapshotFollower.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/SmallViews/Section.hpp"
#include "Tavrin_Kelvane/SmallViews/WrapRow.hpp"

#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int linkLineSpacing = 4;

// A section whose content is a column of rows.
Section* rowSection(const QString& title, QVBoxLayout*& rows, QWidget* parent) {
    auto* column = new QWidget;
    rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    // The same gap as in the heavy programs block, so that the page's lists look alike.
    rows->setSpacing(HeavyProgramsBlock::spacing);
    return new Section(title, column, parent);
}

}  // namespace

AppsPage::AppsPage(Monitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    QVBoxLayout* longRows = nullptr;
    longCPU_ = rowSection(QStringLiteral("Долго грузят процессор"), longRows, this);
    longCPURows_ = std::make_unique<KeyedRows<LongCPURow>>(longRows);
    column->addWidget(longCPU_);

    heavy_ = new HeavyProgramsBlock(monitor_, appsPageLayout, this);
    column->addWidget(heavy_);

    // Side by side while the page's width holds both, else the second under the first.
    auto* links = new WrapRow(linkSpacing, linkLineSpacing);
    uninstall_ = new LinkButton(QStringLiteral("Удалить программу…"), this);
    updates_ = new LinkButton(QStringLiteral("Обновления программ…"), this);
    // The pointer turns null when the monitor is destroyed, so a click after that does nothing.
    QPointer<Monitor> shown(&monitor_);
    connect(uninstall_, &QPushButton::clicked, this, [shown] {
        if (shown) MainWindow::show(*shown, MainSection::uninstall);
    });
    connect(updates_, &QPushButton::clicked, this, [shown] {
        if (shown) MainWindow::show(*shown, MainSection::updates);
    });
    links->addWidget(uninstall_);
    links->addWidget(updates_);
    column->addLayout(links);

    QVBoxLayout* aiRows = nullptr;
    runningAI_ = rowSection(QStringLiteral("Запущено ИИ (ИИ может остановить сам)"), aiRows, this);
    runningAIRows_ = std::make_unique<KeyedRows<RunningAIRow>>(aiRows);
    column->addWidget(runningAI_);
    // Takes up the spare height, so the content stays at the top when sections are hidden.
    column->addStretch(1);

    // Comes last because setSnapshot uses the sections and row holders made above; even a snapshot
    // delivered at once finds them in place.
    new SnapshotFollower(*this, monitor_, [this](const VantorSnapshot& snapshot) { setSnapshot(snapshot); });
}

// Defined here because the header only declares KeyedRows, and a unique_ptr needs the complete
// type to delete what it holds.
AppsPage::~AppsPage() = default;

void AppsPage::setSnapshot(const VantorSnapshot& snapshot) {
    AppActions& actions = AppActions::of(monitor_);
    // The leading :: picks the free function; without it the name would find this class's
    // accessor, which takes no argument.
    const std::vector<LongCPUProcess> longCPU = ::longCPURows(snapshot.longCPU);
    // The three callbacks give an entry's key, make a row and fill a row. The key is the pid as
    // text, so process 412 is looked up as "412" wherever it stands in the list.
    longCPURows_->show(
        longCPU, [](const LongCPUProcess& entry) { return std::to_string(entry.pid); },
        [this, &actions](const LongCPUProcess&) { return new LongCPURow(actions, this); },
        [](LongCPURow& row, const LongCPUProcess& entry) { row.set(entry); });
    // Hides the title together with the rows, so no heading is left over an empty list.
    longCPU_->setVisible(!longCPU.empty());

    const std::vector<ProcessSample> running = ::runningAIRows(snapshot.aiTasks);
    runningAIRows_->show(
        running, [](const ProcessSample& process) { return std::to_string(process.pid); },
        [this, &actions](const ProcessSample&) { return new RunningAIRow(actions, this); },
        [](RunningAIRow& row, const ProcessSample& process) { row.set(process); });
    runningAI_->setVisible(!running.empty());
}

// Asks whether the section would show if the page did, so the answer is right even while the page
// itself is hidden.
Section* AppsPage::longCPUSection() const { return longCPU_->isVisibleTo(this) ? longCPU_ : nullptr; }

Section* AppsPage::runningAISection() const { return runningAI_->isVisibleTo(this) ? runningAI_ : nullptr; }

std::vector<LongCPURow*> AppsPage::longCPURows() const { return longCPURows_->rows(); }

std::vector<RunningAIRow*> AppsPage::runningAIRows() const { return runningAIRows_->rows(); }
