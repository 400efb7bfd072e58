/*
 * Draws the health module: score ring, load level, advice, deductions, job queue and AI processes.
 * The constructor builds the lasting widgets with mostly empty texts, and present() fills, shows
 * or hides them for each snapshot; the deductions section alone is deleted and made anew. The
 * snapshot supplies the assessment, score and AI tasks, while the queue, the simulators' state and
 * the assistant link are read from the monitor at the moment of the call. HealthTexts turns the
 * numbers into the wording.
 */
#include "Tavrin_Kelvane/MonitorWindow/HealthCard.hpp"

#include "Tavrin_Kelvane/LoadStatus/LoadLevelTitle.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/AITasks.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/SmallViews/ColorDot.hpp"
#include "Tavrin_Kelvane/SmallViews/Section.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Dial.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "VantorCore/Advisor/NumberText.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using namespace TavrinDesign;

constexpr int ringSize = 74;
constexpr int headerSpacing = 14;
constexpr int levelSpacing = 5;
constexpr int dotSide = 8;
constexpr int queueLimit = 5;

Tint levelTint(LoadLevel level) {
    switch (level) {
    case LoadLevel::ok: return Tint::green;
    case LoadLevel::busy: return Tint::yellow;
    case LoadLevel::overloaded: return Tint::orange;
    case LoadLevel::critical: return Tint::red;
    }
    // Reached only by a value outside the enumerators; it also gives the function a return on each
    // path.
    return Tint::green;
}

// The integration pointer may be null, so it is tested before connected() is asked.
bool assistantReady(const Monitor& monitor) { return monitor.integration() && monitor.integration()->connected(); }

// A label and a value at the trailing edge, in the callout style.
QWidget* labelledLine(QueueWidgets::LineText*& label, QueueWidgets::LineText*& value, QWidget* parent) {
    // `label` and `value` are references to the caller's pointers and are filled in here. Both
    // texts are children of the returned line, so the pointers are good only as long as that line
    // lives.
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QFont callout = fontOfStyle(parent->font(), TextStyle::callout);
    label = new QueueWidgets::LineText({}, callout, Tint::primary, true, false, line);
    value = new QueueWidgets::LineText({}, callout, Tint::primary, false, true, line);
    // The label takes all spare width, which pushes the value to the trailing edge.
    row->addWidget(label, 1);
    row->addWidget(value, 0);
    return line;
}

}  // namespace

// A filled circle in the level's colour.
class HealthLevelDot : public ColorDot {
public:
    // Green is the colour until the first present() sets the tint of the real level.
    explicit HealthLevelDot(QWidget* parent) : ColorDot(dotSide, colorOf(Tint::green), parent) {}
    void setTint(Tint tint) { setColor(colorOf(tint)); }

private:
    static Color colorOf(Tint tint) {
        // The tint is captured by value and turned into a colour when a palette is passed in, so
        // one stored Color can serve a changed palette too.
        return [tint](const QPalette& palette) { return QueueWidgets::color(tint, palette); };
    }
};

namespace HealthTexts {

std::string advice(const Assessment& assessment) {
    // Zero parallel jobs decides alone: the build thread count is not mentioned then, whatever it
    // is. With 2 jobs and 8 threads the line reads "ИИ может параллельно: тяжёлых задач — 2,
    // потоков сборки — 8".
    if (assessment.recommendedParallelJobs == 0) return "ИИ: новые тяжёлые задачи не запускать";
    return "ИИ может параллельно: тяжёлых задач — " + std::to_string(assessment.recommendedParallelJobs) +
           ", потоков сборки — " + std::to_string(assessment.recommendedBuildThreads);
}

std::string deduction(int points) { return "\u2212" + std::to_string(points); }

std::string totalLabel(const std::vector<ProcessSample>& aiTasks) { return "Всего: " + std::to_string(aiTasks.size()); }

std::string totalValue(const std::vector<ProcessSample>& aiTasks) {
    double cpu = 0;
    std::uint64_t memory = 0;
    // The share is a plain sum over the processes, neither averaged nor capped: tasks at 90 and 45
    // percent give 135.
    for (const ProcessSample& task : aiTasks) {
        cpu += task.cpuPercent;
        memory += task.memoryBytes;
    }
    // One NaN or infinite reading makes the whole sum non-finite; the share is then a dash before
    // the percent sign, while the memory total is still printed.
    const std::string share = std::isfinite(cpu) ? NumberText::fixed0(cpu) : "—";
    return share + "%  " + formatMegabytesOrGigabytes(memory);
}

}  // namespace HealthTexts

// Item order in stack_ matters later: the header goes in first, then the queue and the AI section,
// and present() inserts the deductions by index between the first two.
HealthCard::HealthCard(Monitor& monitor, AppLanguage language, QWidget* parent)
    : QWidget(parent), monitor_(monitor), language_(language) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    // The ring sits in a fixed box so that hiding the box takes ring and digits away together; the
    // header's layout then gives the room to the words.
    ringBox_ = new QWidget(this);
    ringBox_->setFixedSize(ringSize, ringSize);
    auto* ringLayout = new QVBoxLayout(ringBox_);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    ring_ = new TavrinDial(QString(), TavrinMeasure(0, {0, 100}, "%"), TavrinTokens::accent(TavrinTokens::App::kelvane),
                           false,
                           [this] {
                               // This function makes the text for the dial and also keeps it in
                               // ringText_. present() writes through that pointer, so the dial
                               // must have called it before a snapshot with a health score
                               // arrives. The digits take only their point size from the title
                               // style; the family stays that of the card.
                               QFont digits = font();
                               digits.setPointSizeF(fontOfStyle(font(), TextStyle::title3).pointSizeF());
                               digits.setWeight(QFont::Medium);
                               ringText_ = new QueueWidgets::LineText({}, digits, Tint::primary, false, true, nullptr);
                               return ringText_;
                           },
                           ringBox_);
    ringLayout->addWidget(ring_);
    header->addWidget(ringBox_, 0, Qt::AlignVCenter);

    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    auto* levelLine = new QHBoxLayout;
    levelLine->setSpacing(levelSpacing);
    dot_ = new HealthLevelDot(this);
    QFont semibold = fontOfStyle(font(), TextStyle::subheadline);
    semibold.setWeight(QFont::DemiBold);
    level_ = new QueueWidgets::LineText({}, semibold, Tint::primary, true, false, this);
    levelLine->addWidget(dot_, 0, Qt::AlignVCenter);
    levelLine->addWidget(level_, 1);
    words->addLayout(levelLine);
    advice_ = new QueueWidgets::WrapText({}, fontOfStyle(font(), TextStyle::caption), Tint::primary, 0, this);
    words->addWidget(advice_);
    header->addLayout(words, 1);
    stack_->addLayout(header);

    // present() builds a complete new Inputs value instead of amending this one, so the title
    // flag, the limit and the click handler are given in both places and have to stay in step.
    QueueSection::Inputs inputs;
    inputs.titled = true;
    inputs.limit = queueLimit;
    inputs.open = [this] { openQueue(); };
    queue_ = new QueueSection(inputs, this);
    stack_->addWidget(queue_);

    // Total line, task list and empty note share one section; present() shows either the total or
    // the note, depending on whether there are tasks.
    auto* aiContent = new QWidget;
    auto* aiStack = new QVBoxLayout(aiContent);
    aiStack->setContentsMargins(0, 0, 0, 0);
    aiStack->setSpacing(4);
    total_ = labelledLine(totalLabel_, totalValue_, aiContent);
    aiStack->addWidget(total_);
    tasks_ = new AITasksList(monitor_, false, aiContent);
    aiStack->addWidget(tasks_);
    noTasks_ = new QueueWidgets::WrapText(QStringLiteral("Сейчас ИИ ничего не запускал"),
                                          fontOfStyle(font(), TextStyle::caption), Tint::secondary, 0, aiContent);
    aiStack->addWidget(noTasks_);
    ai_ = new Section(QStringLiteral("Ridero RE"), aiContent, this);
    stack_->addWidget(ai_);
}

void HealthCard::openQueue() { MainWindow::show(monitor_, MainSection::queue); }

// isHidden() asks whether the box itself was hidden, not whether it is on screen, so the answer is
// right even while the card's window is not shown. The advice and AI section accessors rely on the
// same distinction.
const TavrinDial* HealthCard::ring() const { return ringBox_->isHidden() ? nullptr : ring_; }

QString HealthCard::levelText() const { return level_->text(); }

std::optional<QString> HealthCard::adviceText() const {
    if (advice_->isHidden()) return std::nullopt;
    return advice_->text();
}

const Section* HealthCard::aiSection() const { return ai_->isHidden() ? nullptr : ai_; }

// The labels are rewritten only when there are tasks, so after the last task ends this still
// returns the previous total; aiSection() or the task list tells whether it is current.
QString HealthCard::aiTotalText() const { return totalLabel_->text() + " " + totalValue_->text(); }

void HealthCard::present(const VantorSnapshot& snapshot) {
    const Assessment& assessment = snapshot.assessment;
    ringBox_->setVisible(snapshot.health.has_value());
    if (snapshot.health) {
        // The dial's range is 0 to 100, so the measure is clamped to it, while the digits print
        // the score as it came: 104 would fill the ring to 100 and read "104".
        ring_->setMeasure(TavrinMeasure(std::clamp(snapshot.health->score, 0, 100), {0, 100}, "%"));
        ringText_->setText(QString::number(snapshot.health->score));
    }
    dot_->setTint(levelTint(assessment.level));
    level_->setText(QString::fromStdString(title(assessment.level)));
    // Asked once per redraw, so the advice line and the AI section below cannot disagree about the
    // link.
    const bool ready = assistantReady(monitor_);
    advice_->setVisible(ready);
    if (ready) advice_->setText(QString::fromStdString(HealthTexts::advice(assessment)));

    // What lowers the health: rebuilt as a whole, it changes seldom.
    delete deductions_;
    // Cleared at once because deductions() hands this pointer out, and a snapshot without
    // deductions leaves it null.
    deductions_ = nullptr;
    if (snapshot.health && !snapshot.health->deductions.empty()) {
        auto* rows = new QWidget;
        auto* rowStack = new QVBoxLayout(rows);
        rowStack->setContentsMargins(0, 0, 0, 0);
        rowStack->setSpacing(4);
        for (const Health::Deduction& d : snapshot.health->deductions) {
            // labelledLine fills both pointers through its reference parameters; the texts are set
            // right after, while they are known to point at this row.
            QueueWidgets::LineText* label = nullptr;
            QueueWidgets::LineText* value = nullptr;
            rowStack->addWidget(labelledLine(label, value, rows));
            label->setText(QString::fromStdString(
                Language::text(language_, d.reason, d.reasonRu, d.reasonHe)));
            value->setText(QString::fromStdString(HealthTexts::deduction(d.points)));
        }
        deductions_ = new Section(QStringLiteral("Снижают здоровье"), rows, this);
        // The header is item 0 and deleting the old section took it out of the layout, so index 1
        // puts the new one directly above the queue.
        stack_->insertWidget(1, deductions_);
    }

    // Queue and simulators come from the monitor, not from the snapshot, so they stay live even
    // when the caller presents a held sample; the time passed with them is the snapshot's.
    const std::vector<QueueTicket>& queue = monitor_.jobQueue();
    QueueSection::Inputs inputs;
    inputs.queue = queue;
    inputs.simulators = monitor_.simHealth();
    inputs.titled = true;
    inputs.limit = queueLimit;
    inputs.open = [this] { openQueue(); };
    queue_->setInputs(std::move(inputs), snapshot.metrics.timestamp);
    // `queue` refers to the monitor's own vector, so it can still be read after `inputs` was moved
    // away.
    queue_->setVisible(!queue.empty());

    const bool hasTasks = !snapshot.aiTasks.empty();
    // Three outcomes: tasks show the section with their total; no tasks but a ready link show it
    // with the note; neither hides it whole.
    ai_->setVisible(hasTasks || ready);
    total_->setVisible(hasTasks);
    noTasks_->setVisible(!hasTasks);
    if (hasTasks) {
        totalLabel_->setText(QString::fromStdString(HealthTexts::totalLabel(snapshot.aiTasks)));
        totalValue_->setText(QString::fromStdString(HealthTexts::totalValue(snapshot.aiTasks)));
    }
    // Set for an empty list too, so the tasks of an earlier sample are not left in it.
    tasks_->set(snapshot.aiTasks);
}
