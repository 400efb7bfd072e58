/*
 * Fills the network and GPU cards from one CardInputs. Each present brackets its work with begin
 * and end on the card's BlockList, and places blocks in between by key, with a factory for the
 * widget; the widget handed back then gets its values through set. Sections carry a block list of
 * their own that needs the same bracket inside the outer one. Optional readings decide which
 * blocks are placed, while history and the address row are placed regardless. The only action
 * going the other way is the address button, which calls the Monitor.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/NetworkGpuCards.hpp"

#include "Tavrin_Kelvane/VPN/VPNController.hpp"
#include "Tavrin_Kelvane/VPN/VPNSection.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CpuMemoryModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/LatencyBars.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/NetworkModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Ring.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Cards {

using namespace TavrinDesign;

namespace {

// One rate: the arrow and the rate over its caption.
class RateBlock : public QWidget {
public:
    // The rate label is empty until the first set. The caption arrives as UTF-8 bytes, hence the
    // conversion with fromUtf8.
    RateBlock(const char* symbol, CardColor color, const char* caption, QWidget* parent) : QWidget(parent) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setSpacing(3);
        auto* arrow = new CardSymbol(14, this);
        arrow->set(symbol, color);
        rate_ = makeText(this, TextStyle::title3, false);
        line->addWidget(arrow, 0, Qt::AlignVCenter);
        line->addWidget(rate_, 0, Qt::AlignVCenter);
        stack->addLayout(line);
        QLabel* label = makeText(this, TextStyle::caption, true);
        label->setText(QString::fromUtf8(caption));
        stack->addWidget(label, 0, Qt::AlignHCenter);
    }
    void set(double rate) { setText(*rate_, formatByteRate(rate)); }

private:
    QLabel* rate_;
};

class Rates : public QWidget {
public:
    explicit Rates(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        in_ = new RateBlock("arrow.down", CardColor::green, "Получение", this);
        out_ = new RateBlock("arrow.up", CardColor::teal, "Отправка", this);
        // Three equal stretches share the spare width before, between and after the two blocks.
        row->addStretch(1);
        row->addWidget(in_);
        row->addStretch(1);
        row->addWidget(out_);
        row->addStretch(1);
    }
    void set(double in, double out) {
        in_->set(in);
        out_->set(out);
    }

private:
    RateBlock* in_;
    RateBlock* out_;
};

// "Внешний адрес", the address when known, and the look-up button (a spinner while the
// lookup runs). A press while one runs does nothing.
class AddressRow : public QWidget {
public:
    explicit AddressRow(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel* title = makeText(this, TextStyle::callout, false);
        title->setText(QStringLiteral("Внешний адрес"));
        address_ = makeText(this, TextStyle::callout, false);
        address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        button_ = new QPushButton(this);
        button_->setFont(fontOfStyle(font(), TextStyle::footnote));
        button_->setToolTip(QString::fromStdString(lookUpHelp()));
        spinner_ = new Spinner(this);
        spinner_->setFixedSize(14, 14);
        row->addWidget(title);
        row->addSpacing(8);
        row->addStretch(1);
        row->addWidget(address_);
        row->addWidget(button_);
        row->addWidget(spinner_);
        // Does nothing before the first set, when there is no monitor yet, or while a lookup runs.
        // The spinner is shown straight from the click, without waiting for the next set to report
        // the fetch.
        QObject::connect(button_, &QPushButton::clicked, this, [this] {
            if (!monitor_ || monitor_->fetchingAddress()) return;
            monitor_->refreshPublicAddress();
            showFetching(true);
        });
    }
    // Keeps a pointer to the monitor for later clicks, so the monitor has to outlive this row.
    // Without an address the label is hidden and its old text left alone; the button's title
    // changes with it. The fetching state is read from the monitor again here, which is what
    // brings the button back after a lookup.
    void set(Monitor& monitor, const std::optional<PublicAddress>& address) {
        monitor_ = &monitor;
        address_->setVisible(address.has_value());
        if (address) setText(*address_, address->ip);
        button_->setText(QString::fromStdString(lookUpTitle(address.has_value())));
        showFetching(monitor.fetchingAddress());
    }
    QPushButton* button() const { return button_; }

private:
    // Exactly one of the two is visible, so the button cannot be pressed while the spinner is up.
    void showFetching(bool fetching) {
        button_->setVisible(!fetching);
        spinner_->setVisible(fetching);
    }
    // Null until the first set; the click handler checks for that.
    Monitor* monitor_ = nullptr;
    QLabel* address_;
    QPushButton* button_;
    Spinner* spinner_;
};

}  // namespace

NetworkCard::NetworkCard(QWidget* parent) : StackCard(10, parent) {}

void NetworkCard::present(const CardInputs& inputs) {
    const VantorSnapshot& snapshot = inputs.snapshot;
    const auto& sensors = snapshot.sensors;
    BlockList& b = blocks();
    b.begin();
    // The rates stay on the card even without sensors and then read as 0.
    b.place<Rates>("rates", [](QWidget* p) { return new Rates(p); })
        .set(sensors ? sensors->networkInBytesPerSec : 0, sensors ? sensors->networkOutBytesPerSec : 0);
    CardSection& history = placeSection(b, "history", "История");
    history.blocks().begin();
    // Received and sent share one chart and so one value axis. No domain is given, unlike the GPU
    // chart with its fixed 0 to 100.
    placeChart(history.blocks(), "chart",
               {{"Получение", CardColor::green, [](const MetricHistory::Point& p) { return p.netIn; }},
                {"Отправка", CardColor::teal, [](const MetricHistory::Point& p) { return p.netOut; }}},
               std::nullopt, byteRateUnit, inputs.history.points);
    placeRows(history.blocks(), "",
              {{"Получено с запуска Kelvane", byteTotalText(inputs.history.totalIn), std::nullopt, {}},
               {"Отправлено с запуска Kelvane", byteTotalText(inputs.history.totalOut), std::nullopt, {}}});
    history.blocks().end();
    // The VPN section only while the controller has something to show (it hides itself
    // when that ends between two samples).
    if (inputs.monitor.vpn().hasContent())
        b.place<VPNSection>("vpn", [&inputs](QWidget* p) { return new VPNSection(inputs.monitor.vpn(), p); });
    // Extras are optional, and so is the latency within them; without either the whole section is
    // left out.
    const auto& extras = snapshot.extras;
    if (extras && extras->latency) {
        const Latency& latency = *extras->latency;
        CardSection& section = placeSection(b, "latency", "Задержка до интернета");
        section.setToolTip(QString::fromStdString(latencyHelp()));
        section.blocks().begin();
        // One sample gives no strip, only the rows below it.
        if (latency.samples.size() >= 2)
            section.blocks().place<LatencyBars>("bars", [](QWidget* p) { return new LatencyBars(p); }).set(latency.samples);
        placeRows(section.blocks(), "", latencyRows(latency));
        section.blocks().end();
    }
    // Placed whether or not extras have arrived, since the look-up button has to be reachable
    // before an address is known.
    b.place<AddressRow>("address", [](QWidget* p) { return new AddressRow(p); })
        .set(inputs.monitor, extras ? extras->publicAddress : std::nullopt);
    if (sensors && sensors->connections) {
        for (const NetworkConnection& connection : *sensors->connections) {
            // The number of connections is passed along because the mark for the primary one makes
            // sense only among several.
            const std::vector<RowModel> rows = connectionRows(connection, sensors->connections->size());
            // Checked before the section is placed, so a connection with nothing to tell leaves no
            // bare title.
            if (rows.empty()) continue;
            // The key joins both names to keep the sections of different connections apart: "en0"
            // and "Wi-Fi" give "link:en0Wi-Fi".
            CardSection& section = placeSection(b, "link:" + connection.bsdName + connection.name, connection.name);
            section.blocks().begin();
            placeRows(section.blocks(), "", rows);
            section.blocks().end();
        }
    }
    b.end();
}

GpuCard::GpuCard(QWidget* parent) : StackCard(10, parent) {}

namespace {

// Two rings, the load at 74 and the temperature at 52, each shown only while its reading exists.
class GpuRings : public QWidget {
public:
    explicit GpuRings(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        load_ = new Ring(74, this);
        temperature_ = new Ring(52, this);
        row->addStretch(1);
        row->addWidget(load_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(temperature_, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    // Visibility is set on every call, in both directions, so a reading that goes missing hides
    // its ring and one that returns shows it again. The load ring takes a share while its text
    // keeps the percentage: 45 becomes 0.45 and "45%".
    void set(const SensorReport& sensors) {
        if (sensors.gpuPercent)
            load_->set(*sensors.gpuPercent / 100.0, QString::number(*sensors.gpuPercent) + QStringLiteral("%"),
                       std::nullopt);
        load_->setVisible(sensors.gpuPercent.has_value());
        if (sensors.gpuCelsius)
            temperature_->set(temperatureRingValue(*sensors.gpuCelsius),
                              QString::fromStdString(temperatureRingText(*sensors.gpuCelsius)), QStringLiteral("темп."));
        temperature_->setVisible(sensors.gpuCelsius.has_value());
    }

private:
    Ring* load_;
    Ring* temperature_;
};

}  // namespace

void GpuCard::present(const CardInputs& inputs) {
    const auto& sensors = inputs.snapshot.sensors;
    BlockList& b = blocks();
    b.begin();
    // One of the two readings is enough to place the block; GpuRings hides the ring of the other.
    // The test on sensors must come first, as set dereferences it.
    if (sensors && (sensors->gpuPercent || sensors->gpuCelsius))
        b.place<GpuRings>("rings", [](QWidget* p) { return new GpuRings(p); }).set(*sensors);
    CardSection& history = placeSection(b, "history", "История");
    history.blocks().begin();
    // The history keeps the GPU load as a share, so it is multiplied by 100 to fit the fixed 0 to
    // 100 domain: 0.37 is drawn at 37. A point without a reading is drawn as 0, not as a gap.
    placeChart(history.blocks(), "chart",
               {{"Видео", CardColor::blue, [](const MetricHistory::Point& p) { return p.gpu.value_or(0) * 100; }}},
               ChartDomain{0, 100}, "%", inputs.history.points);
    history.blocks().end();
    // The chip's name comes with the sensors, so without them the card ends after the history.
    if (sensors) placeRows(b, "chip:", {{"Чип", sensors->chip, std::nullopt, {}}});
    b.end();
}

}  // namespace Cards
