/*
 * Lays out the fan settings and keeps them in step with the controller. Edits go one way: a
 * control's signal calls change(), which hands a whole FanSettings to the controller. The display
 * goes the other way: a change in the controller runs refresh(), which sets the controls from the
 * stored settings. Signals are blocked during that second step, so that showing a value does not
 * store it again.
 */
#include "Tavrin_Kelvane/Fans/FansPane.hpp"

#include "Tavrin_Kelvane/Fans/FanBars.hpp"
#include "Tavrin_Kelvane/Fans/FanModePicker.hpp"
#include "Tavrin_Kelvane/Fans/FanStatus.hpp"
#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/Fans/HelperGroup.hpp"
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int sliderWidth = 260;
constexpr int groupSpacing = 16;

// "Title", a slider over min...max in steps, and its value label.
QHBoxLayout* sliderRow(const QString& title, double min, double max, int step, QSlider*& made, QLabel*& label,
                       QWidget* parent) {
    // Returns the row without a parent for the caller to place, and hands the slider and the label
    // back through the reference arguments.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(title, parent));
    made = new QSlider(Qt::Horizontal, parent);
    made->setRange(static_cast<int>(min), static_cast<int>(max));
    made->setSingleStep(step);
    // Page step equals single step, so a click in the groove moves no further than an arrow key.
    // Neither limits dragging, which can stop at any whole number.
    made->setPageStep(step);
    made->setTickInterval(step);
    made->setMaximumWidth(sliderWidth);
    row->addWidget(made, 1);
    label = new SecondaryLabel(QString(), parent);
    row->addWidget(label);
    return row;
}

// A segmented choice at its natural size: checkable buttons side by side, one of them (or
// none) checked. `label` is not shown; a screen reader names the choice with it, and each
// segment as belonging to it.
QButtonGroup* segments(const QString& label, const QStringList& titles, QHBoxLayout* row, QWidget* parent) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(false);  // a stored value that is none of them selects nothing
    // The strip holds the buttons without gaps and carries the accessible name; the stretch after
    // it keeps the choice from spreading over the row.
    auto* strip = new QWidget(parent);
    strip->setAccessibleName(label);
    auto* buttons = new QHBoxLayout(strip);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton* button = segmentButton(titles[i], strip);
        button->setAccessibleDescription(label);
        // The id is the title's index, and both the click handlers and check() rely on that.
        group->addButton(button, i);
        buttons->addWidget(button);
    }
    row->addWidget(strip);
    row->addStretch(1);
    return group;
}

// Sets each button by itself, which works because the group is not exclusive: an exclusive group
// would refuse to uncheck its last checked button. An id that no button has, such as -1, clears
// them all.
void check(QButtonGroup* group, int id) {
    for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == id);
}

QCheckBox* toggle(const QString& title, const QString& why, PaneGroup* group, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    group->add(box);
    auto* note = paneNote(why, parent, TavrinDesign::TextStyle::callout);
    // Indents the note so that it stands under the checkbox's title rather than its box.
    note->setContentsMargins(22, 0, 0, 0);
    group->add(note);
    return box;
}

}  // namespace

// Builds the groups from top to bottom, connecting each control as it is made, and reads the
// controller's state only at the end.
FansPane::FansPane(FanController& fans, QWidget* parent) : QWidget(parent), fans_(fans) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(groupSpacing);

    auto* mode = new PaneGroup(QStringLiteral("Режим"), this);
    picker_ = new FanModePicker(fans_, this);
    mode->add(picker_);
    status_ = new FanStatus(fans_, this);
    mode->add(status_);
    waiting_ = paneNote(QStringLiteral("Пока помощник не включён, Kelvane только показывает скорость, а вентиляторами управляет система."), this,
                        TavrinDesign::TextStyle::callout);
    mode->add(waiting_);
    bars_ = new FanBars(this);
    // Set before the first setFans(), because a row derives the font of its range text from the
    // inherited font when it is constructed.
    bars_->setFont(TavrinDesign::fontOfStyle(bars_->font(), TavrinDesign::TextStyle::callout));
    mode->add(bars_);
    column->addWidget(mode);

    auto* boost = new PaneGroup(QStringLiteral("Усиленный"), this);
    boost->add(sliderRow(QStringLiteral("Скорость"), FanSettings::boostMin, FanSettings::boostMax, 5, boost_, boostLabel_, this));
    boost->add(paneNote(QStringLiteral("Постоянная скорость, от температуры не зависит. Доля пути от наименьших оборотов вентилятора к наибольшим."), this));
    // Connected after sliderRow() has set the range. Setting a range can move the slider's value,
    // and with the connection already in place that would overwrite the stored speed.
    connect(boost_, &QSlider::valueChanged, this, [this](int value) {
        // A drag can stop between steps, so the value is brought to the nearest multiple of 5: 62
        // gives 12.4, then 12, then 60, while 63 gives 65.
        const int stepped = static_cast<int>(std::lround(value / 5.0) * 5);
        change([stepped](FanSettings& s) { s.boostPercent = stepped; });
    });
    column->addWidget(boost);

    auto* hot = new PaneGroup(QStringLiteral("При нагреве"), this);
    hot->add(sliderRow(QStringLiteral("Включать с"), FanSettings::hotMin, FanSettings::hotMax, 1, hotSlider_, hotLabel_, this));
    connect(hotSlider_, &QSlider::valueChanged, this, [this](int value) { change([value](FanSettings& s) { s.hotCelsius = value; }); });
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Режим"), this));
    hotPreset_ = segments(QStringLiteral("Режим при нагреве"), {QStringLiteral("Усиленный"), QStringLiteral("Максимум")}, presetRow, this);
    connect(hotPreset_, &QButtonGroup::idClicked, this, [this](int id) {
        // The ids follow the titles given above: 0 is boost and 1 is max.
        change([id](FanSettings& s) { s.hotPreset = id == 0 ? FanPreset::boost : FanPreset::max; });
        // In a group that is not exclusive, a click on the checked segment unchecks it, and a
        // click on another leaves two checked. Refreshing at once restores a single check, even
        // when the setting itself has not changed.
        refresh();
    });
    hot->add(presetRow);
    hotNote_ = paneNote(QString(), this);
    hot->add(hotNote_);
    column->addWidget(hot);

    auto* slow = new PaneGroup(QStringLiteral("Замедление"), this);
    auto* slowRow = new QHBoxLayout;
    slowRow->addWidget(new QLabel(QStringLiteral("Сбавлять обороты"), this));
    // The titles must keep the order and number of FanSettings::slowDownChoices, because the
    // clicked id is used as an index into it.
    slowDown_ = segments(QStringLiteral("Сбавлять обороты"), {QStringLiteral("Сразу"), QStringLiteral("За 10 с"), QStringLiteral("За 30 с")}, slowRow, this);
    connect(slowDown_, &QButtonGroup::idClicked, this, [this](int id) {
        change([id](FanSettings& s) { s.slowDownSeconds = FanSettings::slowDownChoices[static_cast<std::size_t>(id)]; });
        refresh();
    });
    slow->add(slowRow);
    slow->add(paneNote(QStringLiteral("Когда вентиляторы переходят на меньшую скорость или к системе, они затихают постепенно. Разгон всегда сразу."), this));
    column->addWidget(slow);

    auto* launch = new PaneGroup(QStringLiteral("Запуск и сон"), this);
    launch_ = toggle(QStringLiteral("Включать выбранный режим при запуске Kelvane"),
                     QStringLiteral("При выходе из Kelvane вентиляторы всё равно возвращаются к системе."), launch, this);
    connect(launch_, &QCheckBox::toggled, this, [this](bool on) { change([on](FanSettings& s) { s.restoreAtLaunch = on; }); });
    sleep_ = toggle(QStringLiteral("После сна отдавать вентиляторы системе"),
                    QStringLiteral("Иначе после сна Kelvane снова включает выбранный режим."), launch, this);
    connect(sleep_, &QCheckBox::toggled, this, [this](bool on) { change([on](FanSettings& s) { s.autoAfterSleep = on; }); });
    column->addWidget(launch);

    helperGroup_ = new HelperGroup(fans_, this);
    column->addWidget(helperGroup_);
    column->addWidget(paneNote(QStringLiteral("Скорость никогда не опускается ниже минимума вентилятора. Помощник отдаёт вентиляторы системе, "
                                              "если Kelvane закрыт или 30 секунд не отвечает и если Mac сильно нагрелся. "
                                              "Управление вентиляторами — бета."),
                               this));
    column->addStretch(1);

    // Comes last because refresh() uses the widgets built above without null checks. The direct
    // call fills them for the first time.
    observation_ = fans_.observe([this] { refresh(); });
    refresh();
}

// Edits a copy of the current settings and hands it back whole, so the fields that `edit` leaves
// alone keep their stored values.
void FansPane::change(const std::function<void(FanSettings&)>& edit) {
    FanSettings settings = fans_.settings();
    edit(settings);
    fans_.setSettings(settings);
}

// Can run at any time and any number of times: it reads the controller and writes only to widgets.
// The settings below stay visible without a ready helper; only the picker and the status give way
// to the waiting note.
void FansPane::refresh() {
    const bool ready = fans_.helper().kind == FanController::HelperState::Kind::ready;
    picker_->setVisible(ready);
    status_->setVisible(ready);
    waiting_->setVisible(!ready);
    bars_->setVisible(!fans_.shownFans().empty());
    // Costs little when nothing has changed, since FanBars returns early for an equal list.
    bars_->setFans(fans_.shownFans());

    const FanSettings& settings = fans_.settings();
    // Without these, setValue() and setChecked() would call change() from inside a refresh and
    // store what the control shows: a stored 62 % would come back as 60. The blockers last until
    // the end of the function. The segment groups need none, as idClicked answers only to clicks.
    const QSignalBlocker quietBoost(boost_), quietHot(hotSlider_), quietLaunch(launch_), quietSleep(sleep_);
    boost_->setValue(static_cast<int>(std::lround(settings.boostPercent)));
    // Drops the fraction as FanTexts::boostLabel() does, so the spoken and the visible percentage
    // agree.
    boost_->setAccessibleDescription(QString::number(static_cast<long long>(std::trunc(settings.boostPercent))) + " %");
    boostLabel_->setText(QString::fromStdString(FanTexts::boostLabel(fans_)));
    hotSlider_->setValue(static_cast<int>(std::lround(settings.hotCelsius)));
    hotSlider_->setAccessibleDescription(QString::fromStdString(formatCelsius(settings.hotCelsius)));
    hotLabel_->setText(QString::fromStdString(formatCelsius(settings.hotCelsius)));
    // Any other preset gives -1, which leaves both segments unchecked rather than showing a choice
    // that is not stored.
    check(hotPreset_, settings.hotPreset == FanPreset::max ? 1 : settings.hotPreset == FanPreset::boost ? 0 : -1);
    hotNote_->setText(QString::fromStdString(FanTexts::hotExplanation(fans_)));
    int slowId = -1;
    for (std::size_t i = 0; i < FanSettings::slowDownChoices.size(); ++i) {
        // Only an exact match selects a segment; a stored time that is not among the choices keeps
        // slowId at -1 and is shown as no selection.
        if (settings.slowDownSeconds == FanSettings::slowDownChoices[i]) slowId = static_cast<int>(i);
    }
    check(slowDown_, slowId);
    launch_->setChecked(settings.restoreAtLaunch);
    sleep_->setChecked(settings.autoAfterSleep);
}
