/*
 * Fills the processor card and the memory card from one set of inputs. Each present() walks the
 * card from top to bottom: header, history chart, detail rows and the busiest processes, with the
 * memory card adding a split bar below its header. Every block list is opened with begin() and
 * closed with end(), and a section's own list is closed before the next section is placed. The
 * headers are widgets that keep their parts and take new values through set().
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/CpuMemoryCards.hpp"

#include "TavrinDesign/Reading.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CoreBars.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CpuMemoryModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/ProcessRow.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Ring.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/SegmentBar.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Cards {

using namespace TavrinDesign;

namespace {

// The processor card's header: temperature ring (when known), load ring, 1-minute load.
class CpuHeader : public QWidget {
public:
    explicit CpuHeader(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        temperature_ = new Ring(52, this);
        load_ = new Ring(74, this);
        row->addStretch(1);
        row->addWidget(temperature_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(load_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        // The reading gets a layout of its own so that a replacement lands in the same place,
        // between the last two stretches.
        readingSlot_ = new QHBoxLayout;
        row->addLayout(readingSlot_);
        row->addStretch(1);
    }
    void set(const VantorSnapshot& snapshot) {
        const auto& cpu = snapshot.metrics.cpu;
        load_->set(cpu.usage, QString::fromStdString(percentText(cpu.usage)), std::nullopt);
        // No sensor report and a report without a processor temperature are treated alike: both
        // hide the ring.
        const std::optional<double> celsius = snapshot.sensors ? snapshot.sensors->cpuCelsius : std::nullopt;
        if (celsius)
            temperature_->set(temperatureRingValue(*celsius), QString::fromStdString(temperatureRingText(*celsius)),
                              QStringLiteral("темп."));
        // The ring is hidden and not removed; it keeps its last value until a temperature is known
        // again.
        temperature_->setVisible(celsius.has_value());
        const QString load = QString::fromStdString(fixedText(cpu.loadAverage1m, 1));
        // The shown texts are compared, not the raw loads, so 1.52 followed by 1.54 keeps the
        // widget, both being "1.5". The null test covers the first call.
        if (!reading_ || reading_->value() != load) {
            // Deleting a widget also takes it out of its layout, and deleting null on the first
            // call does nothing. `reading_` is reassigned at once, so no dangling pointer remains.
            delete reading_;
            reading_ = new TavrinReading(QStringLiteral("Нагрузка за 1 мин"), load, std::nullopt,
                                         TavrinTokens::Reading::s, this);
            readingSlot_->addWidget(reading_);
        }
    }

private:
    Ring* temperature_;
    Ring* load_;
    QHBoxLayout* readingSlot_;
    TavrinReading* reading_ = nullptr;
};

// The memory card's header: the used ring, the summary and the pressure line.
class MemoryHeader : public QWidget {
public:
    explicit MemoryHeader(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        ring_ = new Ring(74, this);
        row->addWidget(ring_, 0, Qt::AlignVCenter);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(3);
        summary_ = makeText(this, TextStyle::subheadline, false);
        pressure_ = new DotLine(8, TextStyle::caption, false, false, this);
        stack->addWidget(summary_);
        stack->addWidget(pressure_);
        row->addLayout(stack, 1);
    }
    void set(const SystemMetrics::Memory& memory) {
        // Ring and percentage come from the same share, so they can't disagree.
        const double share = memoryUsedShare(memory);
        ring_->set(share, QString::fromStdString(percentText(share)), std::nullopt);
        setText(*summary_, memorySummaryText(memory));
        pressure_->set(pressureColor(memory.pressure),
                       QString::fromStdString("давление: " + memoryPressureWord(memory.pressure)));
    }

private:
    Ring* ring_;
    QLabel* summary_;
    DotLine* pressure_;
};

// Works for any header type that can be constructed from a parent widget alone. The returned
// reference is used at once to set the new values.
template <class Header>
Header& placeHeader(BlockList& blocks) {
    return blocks.place<Header>("header", [](QWidget* parent) { return new Header(parent); });
}

// Rows are keyed by process id and not by position or name, since several processes may share a
// name: process 501 gets the key "pid:501". The rows are placed in the order of `processes`, so
// the caller must sort first. `value` and `detail` are called once for each process.
void placeProcesses(BlockList& blocks, const std::vector<ProcessSample>& processes,
                    const std::function<std::string(const ProcessSample&)>& value,
                    const std::function<std::optional<std::string>(const ProcessSample&)>& detail) {
    for (const ProcessSample& process : processes)
        blocks.place<ProcessRow>("pid:" + std::to_string(process.pid), [](QWidget* parent) { return new ProcessRow(parent); })
            .set(process, value(process), detail(process));
}

}  // namespace

CpuCard::CpuCard(QWidget* parent) : StackCard(10, parent) {}

// The outer list stays open while the sections fill their own lists, and its end() comes last. A
// new section must be placed between the two and close its own list as well.
void CpuCard::present(const CardInputs& inputs) {
    const VantorSnapshot& snapshot = inputs.snapshot;
    const auto& cpu = snapshot.metrics.cpu;
    BlockList& b = blocks();
    b.begin();
    placeHeader<CpuHeader>(b).set(snapshot);
    CardSection& history = placeSection(b, "history", "История");
    history.blocks().begin();
    // History points hold shares from 0 to 1, so both series multiply by 100 to match the 0 to 100
    // axis: 0.37 is drawn at 37. A point without a system share is drawn at 0 and leaves no gap in
    // the line.
    placeChart(history.blocks(), "chart",
               {{"Всего", CardColor::blue, [](const MetricHistory::Point& p) { return p.cpu * 100; }},
                {"Система", CardColor::red, [](const MetricHistory::Point& p) { return p.cpuSystem.value_or(0) * 100; }}},
               ChartDomain{0, 100}, "%", inputs.history.points);
    // The bars need the load of each core; when the snapshot has none, the strip is not placed in
    // this pass and the chart stands alone.
    if (cpu.cores)
        history.blocks().place<CoreBars>("cores", [](QWidget* parent) { return new CoreBars(parent); })
            .set(*cpu.cores, cpu.efficiencyCores);
    history.blocks().end();
    CardSection& details = placeSection(b, "details", "Подробно");
    details.blocks().begin();
    placeRows(details.blocks(), "", cpuDetailRows(snapshot));
    details.blocks().end();
    CardSection& top = placeSection(b, "top", "Больше всего грузят");
    top.blocks().begin();
    // The second function returns no detail for any process, so these rows carry just the
    // processor share.
    placeProcesses(top.blocks(), topByCPU(snapshot.processes),
                   [](const ProcessSample& p) { return cpuShareText(p.cpuPercent); },
                   [](const ProcessSample&) { return std::optional<std::string>(); });
    top.blocks().end();
    b.end();
}

MemoryCard::MemoryCard(QWidget* parent) : StackCard(10, parent) {}

// Follows the same order of begin() and end() as the processor card, but takes the current figures
// from the memory metrics alone.
void MemoryCard::present(const CardInputs& inputs) {
    const SystemMetrics::Memory& memory = inputs.snapshot.metrics.memory;
    BlockList& b = blocks();
    b.begin();
    placeHeader<MemoryHeader>(b).set(memory);
    // The file cache is passed last, after app, wired and compressed memory. The total is passed
    // separately and is not computed from the four parts.
    b.place<SegmentBar>("split", [](QWidget* parent) { return new SegmentBar(parent); })
        .set({{memory.appBytes, CardColor::blue},
              {memory.wiredBytes, CardColor::orange},
              {memory.compressedBytes, CardColor::pink},
              {memory.cachedBytes, CardColor::cache}},
             memory.totalBytes);
    CardSection& history = placeSection(b, "history", "История");
    history.blocks().begin();
    // The used share is scaled by 100 here too, so that 0.5 sits at the middle of the fixed axis.
    placeChart(history.blocks(), "chart",
               {{"Занято", CardColor::purple, [](const MetricHistory::Point& p) { return p.memory * 100; }}},
               ChartDomain{0, 100}, "%", inputs.history.points);
    history.blocks().end();
    CardSection& details = placeSection(b, "details", "Подробно");
    details.blocks().begin();
    placeRows(details.blocks(), "", memoryDetailRows(memory));
    details.blocks().end();
    CardSection& top = placeSection(b, "top", "Больше всего памяти");
    top.blocks().begin();
    // Each row shows the process's memory, and as detail its real and private sizes as far as they
    // are known; with neither, memoryDetail() returns nothing.
    placeProcesses(top.blocks(), topByMemory(inputs.snapshot.processes),
                   [](const ProcessSample& p) { return formatMegabytesOrGigabytes(p.memoryBytes); },
                   [](const ProcessSample& p) { return memoryDetail(p); });
    top.blocks().end();
    b.end();
}

}  // namespace Cards
