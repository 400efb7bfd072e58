/*
 * Builds the power card from whichever of battery, UPS and system power the sensors report.
 * present places the charge blocks first, then the consumption section and last the battery's
 * condition, with begin and end around the card's list and around each section's own. The history
 * glance goes to one place at most, chosen by which readings exist. ChargeBlock serves both the
 * battery and the UPS and differs only in layout and in the values passed to set.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/PowerCard.hpp"

#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/PowerModel.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Ring.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryGlance.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Cards {

using namespace TavrinDesign;

namespace {

// A ring of a charge beside a stack of a state label and its notes.
class ChargeBlock : public QWidget {
public:
    // When centred, equal stretches on both sides hold the ring and text in the middle. Otherwise
    // the text column takes the spare width and the ring stays at the leading edge.
    ChargeBlock(bool centred, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        if (centred) row->addStretch(1);
        ring_ = new Ring(74, this);
        row->addWidget(ring_, 0, Qt::AlignVCenter);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(3);
        auto* state = new QHBoxLayout;
        state->setSpacing(4);
        symbol_ = new CardSymbol(14, this);
        state_ = makeText(this, TextStyle::subheadline, false);
        state->addWidget(symbol_, 0, Qt::AlignVCenter);
        state->addWidget(state_, 0, Qt::AlignVCenter);
        state->addStretch(1);
        stack->addLayout(state);
        estimate_ = makeText(this, TextStyle::caption, true);
        shutdown_ = makeText(this, TextStyle::caption, true, true);
        stack->addWidget(estimate_);
        stack->addWidget(shutdown_);
        row->addLayout(stack, centred ? 0 : 1);
        if (centred) row->addStretch(1);
    }
    void set(int percent, const StateLabel& state, bool orange, const std::optional<std::string>& estimate,
             const std::optional<std::string>& shutdown = std::nullopt) {
        // Dividing by 100.0 keeps the fraction: 80 gives 0.8, where whole-number division would
        // give 0 for anything under 100.
        ring_->set(percent / 100.0, QString::number(percent) + QStringLiteral("%"), std::nullopt);
        symbol_->set(state.symbol, orange ? std::optional(CardColor::orange) : std::nullopt);
        setText(*state_, state.text);
        QPalette palette = state_->palette();
        // The normal colour is read from this block's palette and not from the label's, because
        // the label's own may still hold the orange of an earlier call.
        palette.setColor(QPalette::WindowText, orange ? resolve(CardColor::orange, this->palette())
                                                      : this->palette().color(QPalette::WindowText));
        state_->setPalette(palette);
        // Each note is hidden when it has no text, so a stale estimate from an earlier call does
        // not stay on view.
        estimate_->setVisible(estimate.has_value());
        if (estimate) setText(*estimate_, *estimate);
        shutdown_->setVisible(shutdown.has_value());
        if (shutdown) setText(*shutdown_, *shutdown);
    }

private:
    Ring* ring_;
    CardSymbol* symbol_;
    QLabel* state_;
    QLabel* estimate_;
    QLabel* shutdown_;
};

}  // namespace

PowerCard::PowerCard(QWidget* parent) : StackCard(10, parent) {}

void PowerCard::present(const CardInputs& inputs) {
    BlockList& b = blocks();
    b.begin();
    if (const auto& sensors = inputs.snapshot.sensors) {
        const auto& battery = sensors->battery;
        const auto& ups = sensors->ups;
        // The key also selects the mode: "glance:ups" creates the glance for a UPS, any other key
        // the one for the Mac. The flag is captured by value, so the factory does not depend on
        // this lambda's locals.
        const auto glance = [](BlockList& blocks, const std::string& key) {
            const bool underUPS = key == "glance:ups";
            blocks.place<PowerHistoryGlance>(key, [underUPS](QWidget* p) { return new PowerHistoryGlance(underUPS, p); });
        };
        // The internal battery's block is never orange; the UPS below turns orange while it runs
        // on its battery.
        if (battery)
            b.place<ChargeBlock>("battery", [](QWidget* p) { return new ChargeBlock(true, p); })
                .set(battery->percent, batteryState(*battery), false, batteryEstimate(*battery));
        if (ups) {
            CardSection& section = placeSection(b, "ups", upsTitle(*ups));
            section.blocks().begin();
            section.blocks()
                .place<ChargeBlock>("block", [](QWidget* p) { return new ChargeBlock(false, p); })
                .set(ups->percent, upsState(*ups), ups->onBattery, upsEstimate(*ups), describeUPSShutdown(*ups));
            section.blocks().end();
            // Placed in the card's own list, after the UPS section and not inside it.
            glance(b, "glance:ups");
        }
        // With a power reading the section holds the chart, the current value and, when there is
        // no UPS, the glance. With a battery but neither reading nor UPS it holds the glance
        // alone. With a UPS and no reading there is no such section, as the glance already stands
        // above.
        if (sensors->systemWatts) {
            CardSection& draw = placeSection(b, "draw", "Потребление");
            draw.blocks().begin();
            // Points without a power reading are drawn as 0, and the axis has no fixed domain.
            placeChart(draw.blocks(), "chart",
                       {{"Мощность", CardColor::orange,
                         [](const MetricHistory::Point& p) { return p.watts.value_or(0); }}},
                       std::nullopt, "Вт", inputs.history.points);
            placeRows(draw.blocks(), "", {{"Сейчас", wattsNowText(*sensors->systemWatts), std::nullopt, {}}});
            if (!ups) glance(draw.blocks(), "glance:mac");
            draw.blocks().end();
        } else if (!ups && battery) {
            CardSection& draw = placeSection(b, "draw", "Потребление");
            draw.blocks().begin();
            glance(draw.blocks(), "glance:mac");
            draw.blocks().end();
        }
        if (battery) {
            CardSection& condition = placeSection(b, "condition", "Аккумулятор");
            condition.blocks().begin();
            placeRows(condition.blocks(), "", batteryRows(*battery));
            condition.blocks().end();
        }
    }
    // Runs without sensors as well, to close the begin above; nothing has been placed in that
    // case.
    b.end();
}

}  // namespace Cards
