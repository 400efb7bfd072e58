/*
 * Lays out the controls for the menu bar's settings and ties each to one key of the settings
 * document. A click writes the key at once, while reload carries the stored values back to the
 * controls. Radio and segment buttons carry the text to store in a "raw" property, so writing
 * copies that property and reading looks for the button that has it. Reload runs at the end of
 * construction, on each show, after a metric is clicked and when the settings watch reports a
 * change.
 */
#include "Tavrin_Kelvane/Settings/MenuBarPane.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"
#include "Tavrin_Kelvane/MenuBar/BarMetricsSetting.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Options/DefaultsWatch.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "Tavrin_Kelvane/Settings/SettingsDefaults.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace {

constexpr std::string_view metricsKey = "barMetrics";
constexpr std::string_view layoutKey = "barLayout";
constexpr std::string_view networkKey = "barNetworkStyle";
constexpr std::string_view chartsKey = "barCharts";
constexpr std::string_view meterKey = "meterStyle";

// With nothing stored the list counts as "cpu", for showing the boxes and for working out a
// changed list alike, so both start from the same metrics.
std::string storedMetrics() { return SettingsDefaults::text(metricsKey).value_or("cpu"); }

// A titled radio group whose buttons store their raw values under `key`.
QButtonGroup* radioGroup(const QString& title, std::string_view key,
                         std::initializer_list<std::pair<std::string_view, const char*>> options, SettingsGroup& group,
                         QWidget* owner) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* heading = new QLabel(title, &group);
    row->addWidget(heading, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // Radio buttons with the same parent exclude one another by default, and the layout and
    // network choices share one box. The button group keeps each choice exclusive on its own;
    // without it, picking a network style would clear the layout.
    auto* buttons = new QButtonGroup(owner);
    int id = 0;
    for (const auto& [raw, label] : options) {
        auto* button = new QRadioButton(QString::fromUtf8(label), &group);
        // The stored text travels with the button, so the click handler and checkRaw need no table
        // from ids to values.
        button->setProperty("raw", qtText(raw));
        // Ids count from 0 in the order of the options, and layoutButton and networkButton look
        // buttons up by them, so reordering the options changes what an index means.
        buttons->addButton(button, id++);
        column->addWidget(button);
    }
    row->addLayout(column);
    row->addStretch(1);
    group.add(row);
    // The signal comes from clicks and not from setChecked, so reload can check a button without
    // writing its value back. The key is copied into a string because the handler outlives this
    // call and a view might not.
    QObject::connect(buttons, &QButtonGroup::buttonClicked, owner, [key = std::string(key)](QAbstractButton* button) {
        SettingsDefaults::setText(key, button->property("raw").toString().toStdString());
    });
    return buttons;
}

// Checking the match unchecks the others through the exclusive group. If no button carries the
// text, the current choice stays.
void checkRaw(QButtonGroup& buttons, const std::string& raw) {
    for (QAbstractButton* button : buttons.buttons())
        if (button->property("raw").toString().toStdString() == raw) button->setChecked(true);
}

}  // namespace

MenuBarPane::MenuBarPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* shown = new SettingsGroup(QStringLiteral("Что показывать в строке меню"), this);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(24);
    for (int half = 0; half < 2; ++half) {
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        // The first column takes metrics 0 to 3 and the second 4 to 7, so the table must hold at
        // least eight entries. Only a metric given a box here can be asked for through metricBox,
        // whose at() throws for others.
        for (int i = half * 4; i < half * 4 + 4; ++i) {
            const BarMetric metric = allBarMetrics[static_cast<std::size_t>(i)];
            auto* box = new CheckRow(
                qtText(title(metric)),
                [this, metric](bool) {
                    // The state handed to the handler is ignored: the new list is made from the
                    // text stored at this moment, so a change another program has just made is not
                    // overwritten from old boxes. The reload then sets every box by what is really
                    // stored, also when the write failed.
                    SettingsDefaults::setText(metricsKey, removingBarMetric(storedMetrics(), metric));
                    reload();
                },
                shown);
            metrics_[metric] = box;
            column->addWidget(box);
        }
        column->addStretch(1);
        columns->addLayout(column);
    }
    columns->addStretch(1);
    shown->add(columns);
    auto* divider = new QFrame(shown);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    shown->add(divider);
    layout_ = radioGroup(QStringLiteral("Показывать"), layoutKey,
                         {{rawValue(BarLayout::together), "Вместе, одним значком"},
                          {rawValue(BarLayout::separate), "Каждую отдельно"}},
                         *shown, this);
    network_ = radioGroup(QStringLiteral("Сеть: исходящий над входящим"), networkKey,
                          {{rawValue(NetworkStyle::numbers), "Сеть цифрами"},
                           {rawValue(NetworkStyle::bars), "Сеть столбиками"}},
                          *shown, this);
    charts_ = new QCheckBox(QStringLiteral("Процессор и память графиком"), shown);
    // Uses clicked, not toggled, so that setChecked in reload does not write the flag again.
    connect(charts_, &QCheckBox::clicked, this, [](bool on) { StoredOptions::setFlag(chartsKey, on); });
    shown->add(charts_);
    layout->addWidget(shown);

    auto* overview = new SettingsGroup(QStringLiteral("Обзор"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Открывать на"), overview));
    row->addStretch(1);
    overview_ = new QButtonGroup(this);
    overview_->setExclusive(true);
    const std::pair<MeterStyle, const char*> choices[] = {{MeterStyle::bars, "Ресурсы"},
                                                          {MeterStyle::dials, "Подробности"}};
    int id = 0;
    for (const auto& [style, label] : choices) {
        QPushButton* button = segmentButton(QString::fromUtf8(label), overview);
        button->setProperty("raw", qtText(rawValue(style)));
        overview_->addButton(button, id++);
        row->addWidget(button);
    }
    connect(overview_, &QButtonGroup::buttonClicked, this, [](QAbstractButton* button) {
        SettingsDefaults::setText(meterKey, button->property("raw").toString().toStdString());
    });
    overview->add(row);
    layout->addWidget(overview);
    // The menu-bar item's "Убрать из панели" and other programs write these keys too.
    connect(new DefaultsWatch(this), &DefaultsWatch::changed, this, [this] { reload(); });
    // Comes last because reload uses all the groups and boxes created above.
    reload();
}

// The cast holds because radioGroup puts nothing but radio buttons into these groups. An index
// without a button gives null.
QRadioButton* MenuBarPane::layoutButton(int index) const { return static_cast<QRadioButton*>(layout_->button(index)); }
QRadioButton* MenuBarPane::networkButton(int index) const {
    return static_cast<QRadioButton*>(network_->button(index));
}

void MenuBarPane::reload() {
    const std::vector<BarMetric> chosen = parseBarMetrics(storedMetrics());
    for (const auto& [metric, box] : metrics_) box->setChecked(std::ranges::find(chosen, metric) != chosen.end());
    // Turns a key into the raw text of a valid choice: a missing or unreadable value becomes the
    // fallback. With no "barLayout" stored, the result is the raw value of together, which checks
    // button 0. The fallback is only shown, not written.
    const auto stored = [](std::string_view key, auto parse, auto fallback) {
        const std::optional<std::string> text = SettingsDefaults::text(key);
        return std::string(rawValue(text ? parse(*text).value_or(fallback) : fallback));
    };
    checkRaw(*layout_, stored(layoutKey, barLayoutFrom, BarLayout::together));
    checkRaw(*network_, stored(networkKey, networkStyleFrom, NetworkStyle::numbers));
    charts_->setChecked(StoredOptions::flag(chartsKey, false));
    // Charts are never offered: a stored "charts" shows as the details.
    MeterStyle meter = meterStyleFrom(SettingsDefaults::text(meterKey).value_or("")).value_or(MeterStyle::bars);
    if (meter == MeterStyle::charts) meter = MeterStyle::dials;
    checkRaw(*overview_, std::string(rawValue(meter)));
}

void MenuBarPane::showEvent(QShowEvent* event) {
    reload();
    QWidget::showEvent(event);
}
