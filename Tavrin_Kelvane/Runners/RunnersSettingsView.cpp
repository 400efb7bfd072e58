/*
 * Keeps a switch and one checkbox per paired Mac in step with settings stored outside the window.
 * The constructor and the timer's refresh load the configuration, offers and paired Macs, and
 * display pushes them into the widgets. A click goes the other way: it edits config_, saves it
 * through saveAndConnect and ends in the same display. Rows are rebuilt when the paired list
 * changes and otherwise updated in place.
 */
#include "Tavrin_Kelvane/Runners/RunnersSettingsView.hpp"

#include "Platform/UserDefaults.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/HostStart.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Runners/RunnerTexts.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/Windows/LayoutRows.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

// Shared by all views and tested again at each save, refresh and redraw, not only in the
// constructor. It has to be set before a view is made and stay set while that view lives, or the
// next tick would load the real settings.
std::optional<RunnersSettingsView::Demo> RunnersSettingsView::demo;

namespace {

using TavrinDesign::TextStyle;

constexpr const char* sendingWhy = "Когда на этом Mac нет места, задача ИИ может пойти на другой ваш Mac, пока он простаивает.";

QVBoxLayout* runnersColumn(QWidget* owner, int spacing, int indent = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(TavrinDesign::leadingMargins(*owner, {indent, 0, 0, 0}));
    layout->setSpacing(spacing);
    return layout;
}

// Copies the id, name and key, so a chosen Mac stands in the configuration on its own, apart from
// the paired list.
RunnerTarget runnerTargetOf(const Remote::MacPeer::Paired& mac) {
    return RunnerTarget{mac.macID, mac.macName, RemoteIdentity::Base64Bytes{mac.macKey}, std::nullopt};
}

// What the refresh compares: the switch and, element by element, id, name and key.
bool runnersConfigDiffers(const RunnersConfig& a, const RunnersConfig& b) {
    // Equal sizes are settled first, so the loop may index both lists with one counter. Order
    // counts: the same Macs in another order are a difference.
    if (a.enabled != b.enabled || a.runners.size() != b.runners.size()) return true;
    for (std::size_t i = 0; i < a.runners.size(); ++i) {
        const RunnerTarget &x = a.runners[i], &y = b.runners[i];
        if (x.macID != y.macID || x.name != y.name || x.key != y.key) return true;
    }
    return false;
}

}  // namespace

RunnersSettingsView::RunnersSettingsView(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    // Has to come before the first load below, since calling an empty std::function throws.
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (demo) {
        config_.enabled = demo->enabled;
        for (const Paired& mac : demo->paired)
            if (demo->chosen.count(mac.macID)) config_.runners.push_back(runnerTargetOf(mac));
        offers_ = demo->offers;
        paired_ = demo->paired;
    } else {
        config_ = RunnersConfig::load();
        offers_ = JobQueue::loadRunners(options_.now());
        paired_ = loadPaired();
    }

    auto* layout = runnersColumn(this, 8);
    // The switch holds no setting itself: it reads config_ through the first function and reports
    // a change through the second, so display only has to call reload.
    toggle_ = new SettingsToggle(QStringLiteral("Отдавать задачи на свободный Mac"), QString::fromUtf8(sendingWhy),
                                 {[this] { return config_.enabled; }, [this](bool on) { setSending(on); }}, this);
    layout->addWidget(toggle_);

    list_ = new QWidget(this);
    auto* listLayout = runnersColumn(list_, 8);
    empty_ = accessLabel(QStringLiteral("Нет связанных Mac. Добавьте их в «Мои Mac»."), TextStyle::callout,
                         Tint::secondary, true, list_);
    empty_->setContentsMargins(20, 0, 0, 0);
    listLayout->addWidget(empty_);
    // The chooser and the empty line share the list, and display shows exactly one of them, by
    // whether any Mac is paired.
    chooser_ = new QWidget(list_);
    auto* chooserLayout = runnersColumn(chooser_, 8, 20);
    rowsBox_ = new QVBoxLayout;
    rowsBox_->setSpacing(6);
    chooserLayout->addLayout(rowsBox_);
    auto* notes = new QVBoxLayout;
    notes->setSpacing(2);
    // The characters U+2066 and U+2069 isolate each option name as left-to-right text, so its
    // leading hyphens stay in front in a right-to-left layout.
    for (const char* note :
         {"Задача уходит туда, только если её так запустили:", "\u2066--remote-ok\u2069 — когда на этом Mac нет места;",
          "\u2066--prefer-remote\u2069 — сразу, как только тот Mac свободен."})
        notes->addWidget(accessLabel(QString::fromUtf8(note), TextStyle::callout, Tint::secondary, true, chooser_));
    chooserLayout->addLayout(notes);
    listLayout->addWidget(chooser_);
    layout->addWidget(list_);
    // Fills the widgets at once; otherwise the view would stay without rows until the first tick.
    display();

    tick_.setInterval(options_.tick);
    connect(&tick_, &QTimer::timeout, this, [this] { refresh(); });
    tick_.start();
}

std::vector<RunnersSettingsView::Paired> RunnersSettingsView::loadPaired() {
    const std::optional<UserDefaults> store = UserDefaults::open(QueueGuardSettings::suite);
    // A missing store, a missing key and undecodable data all end in an empty list, which the view
    // shows as having no paired Macs.
    const std::optional<DefaultsData> data = store ? store->data(MyMacs::key) : std::nullopt;
    if (!data) return {};
    return Json::fromJson<std::vector<Paired>>(data->bytes, Json::Form::wire).value_or(std::vector<Paired>{});
}

// isVisibleTo asks whether the list would show if this view did, so the answer is right even
// before the window opens. With sending off the result is null although the rows still exist.
QCheckBox* RunnersSettingsView::box(const std::string& macID) const {
    for (const Row& row : rows_)
        if (row.macID == macID && list_->isVisibleTo(this)) return row.box;
    return nullptr;
}

// Stricter than box: showRows hides the status of an unchosen Mac, so such a Mac gives null here
// while its checkbox is still found.
QLabel* RunnersSettingsView::statusLine(const std::string& macID) const {
    for (const Row& row : rows_)
        if (row.macID == macID && list_->isVisibleTo(this) && row.status->isVisibleTo(this)) return row.status;
    return nullptr;
}

void RunnersSettingsView::setSending(bool on) {
    config_.enabled = on;
    saveAndConnect(on);
    display();
}

void RunnersSettingsView::setRunner(const Paired& mac, bool on) {
    // Removing first keeps one entry per Mac. Checking a Mac that is already listed renews its
    // name and key and moves it to the end.
    std::erase_if(config_.runners, [&](const RunnerTarget& target) { return target.macID == mac.macID; });
    if (on) config_.runners.push_back(runnerTargetOf(mac));
    saveAndConnect(on);
    display();
}

// The file is written whether sending went on or off (off keeps the chosen Macs); the
// host is asked for only once sending is on with a Mac to send to.
void RunnersSettingsView::saveAndConnect(bool on) {
    if (demo) return;
    config_.save();
    // starting_ lets one host start run at a time: further clicks meanwhile are saved but ask for
    // no second start.
    if (!on || !config_.active() || !options_.tool || starting_) return;
    starting_ = true;
    ++hostStarts_;
    // The callback clears starting_ whatever the result, so after a failed start the next switch
    // or checkbox turned on can try again.
    HostStart::onWorker({*options_.tool, options_.socket, options_.startTimeout}, this,
                        [this](bool) { starting_ = false; });
}

// Picks up changes made outside this view. Each load replaces the shown state, so a click must
// save before the next tick; setSending and setRunner do so at once.
void RunnersSettingsView::refresh() {
    if (demo) return;
    RunnersConfig stored = RunnersConfig::load();
    if (runnersConfigDiffers(stored, config_)) config_ = std::move(stored);
    offers_ = JobQueue::loadRunners(options_.now());
    paired_ = loadPaired();
    display();
}

void RunnersSettingsView::display() {
    toggle_->reload();
    toggle_->why()->setVisible(!config_.enabled);
    list_->setVisible(config_.enabled);
    empty_->setVisible(paired_.empty());
    chooser_->setVisible(!paired_.empty());
    // Rebuilding on each tick would replace the checkboxes under the user's pointer and lose
    // keyboard focus, so an unchanged paired list keeps its widgets. The second test catches rows
    // and list disagreeing about being empty.
    if (paired_ != shownPaired_ || rows_.empty() != paired_.empty()) buildRows();
    showRows();
}

void RunnersSettingsView::buildRows() {
    removeRowsLater(*rowsBox_);
    // The entries point at widgets of the rows just removed, so they have to go together with
    // them.
    rows_.clear();
    for (const Paired& mac : paired_) {
        auto* line = new QWidget(chooser_);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* check = new QCheckBox(QString::fromStdString(mac.macName), line);
        // clicked, unlike toggled, is not emitted by setChecked, so showRows can set the boxes
        // without saving anything. `mac` is captured by value because refresh replaces paired_
        // while the row lives on.
        connect(check, &QCheckBox::clicked, this, [this, mac](bool on) { setRunner(mac, on); });
        row->addWidget(check, 0, Qt::AlignBaseline);
        row->addSpacing(8);
        row->addStretch(1);
        QLabel* status = accessLabel({}, TextStyle::callout, Tint::secondary, false, line);
        row->addWidget(status, 0, Qt::AlignBaseline);
        rowsBox_->addWidget(line);
        // Qt does not show a child added to an already visible parent by itself, which is the case
        // for rows built by a later tick.
        line->show();
        rows_.push_back({mac.macID, check, status});
    }
    // Remembered for the comparison in display; without it each tick would rebuild the rows.
    shownPaired_ = paired_;
}

void RunnersSettingsView::showRows() {
    const std::optional<Date> now = demo ? std::nullopt : std::optional<Date>(options_.now());
    for (const Row& row : rows_) {
        // Choice is looked up by id from the row's side. A chosen Mac that is no longer paired
        // gets no row, yet its entry stays in config_ and is saved with the rest.
        const bool chosen = std::any_of(config_.runners.begin(), config_.runners.end(),
                                        [&](const RunnerTarget& target) { return target.macID == row.macID; });
        row.box->setChecked(chosen);
        row.status->setVisible(chosen);
        // An unchosen row keeps its old text, which is hidden and is written anew when the Mac is
        // chosen again.
        if (chosen) row.status->setText(RunnerTexts::status(offers_, row.macID, now));
    }
}
