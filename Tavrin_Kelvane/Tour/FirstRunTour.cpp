/*
 * Builds the tour's widgets once and turns pages by changing texts and visibility, not by swapping
 * pages. showStep() draws the page for an index into the `steps` table and calls redrawLink(),
 * which draws the Claude Code part from the monitor's state. The navigation buttons lead to
 * showStep() or finish(), while the monitor's `changed` signal redraws the link or the login box
 * without turning the page.
 */
#include "Tavrin_Kelvane/Tour/FirstRunTour.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Options/StoredOptions.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Step {
    std::string_view symbol;
    const char* title;
    const char* text;
};

// The order matters: showStep() shows the AI controls at index 1 and the login box at index 2, so
// moving an entry means changing those numbers too.
constexpr Step steps[] = {
    {"menubar.rectangle", "Меню — с первого взгляда",
     "Значок в строке меню говорит, всё ли с Mac в порядке. Щелчок по нему — нагрузка, программы и система. Всё "
     "остальное — в этом окне: «Открыть Tavrin Kelvane» внизу меню."},
    {"sparkles", "ИИ под присмотром",
     "Kelvane подсказывает ИИ, когда Mac занят, ставит тяжёлые задачи в одну очередь и притормаживает их, если Mac "
     "перегружен. Ваши программы он не трогает."},
    {"magnifyingglass", "Всё под рукой",
     "Ctrl+K в этом окне находит любой раздел, действие или настройку. Ctrl+, открывает Настройки: автозапуск, что "
     "показывать в строке меню, уведомления."},
};

// Must equal the number of entries in `steps`, since it bounds the index in showStep(). The
// counter's text there spells out its own 3.
constexpr int stepCount = 3;

}  // namespace

// `monitor` is kept by reference and used from the callbacks, so it must outlive the tour; `close`
// may be empty. The title and text stay blank until the showStep(0) at the end, which needs all
// the widgets to exist.
FirstRunTour::FirstRunTour(Monitor& monitor, std::function<void()> close, QWidget* parent)
    : QWidget(parent), monitor_(monitor), close_(std::move(close)) {
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Знакомство с Tavrin Kelvane"), this);
    QFont bold = TavrinDesign::fontOfStyle(heading->font(), TavrinDesign::TextStyle::headline);
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    header->addWidget(heading);
    header->addStretch(1);
    counter_ = paneNote({}, this);
    counter_->setWordWrap(false);
    counter_->setFont(font());
    header->addWidget(counter_);
    layout->addLayout(header);

    auto* body = new QWidget(this);
    // The pages show different controls; this floor keeps the body from shrinking below it on the
    // shorter ones.
    body->setMinimumHeight(170);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    symbol_ = new SettingsSymbols::SymbolView("menubar.rectangle", Tint::primary, 30, body);
    symbol_->setFixedWidth(40);
    symbol_->useAccent();
    row->addWidget(symbol_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    title_ = new QLabel(body);
    QFont titleFont = TavrinDesign::fontOfStyle(title_->font(), TavrinDesign::TextStyle::title3);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    column->addWidget(title_);
    text_ = paneNote({}, body);
    text_->setFont(font());
    column->addWidget(text_);

    // One parent for the link's widgets and the guard box, so that showStep() hides them together
    // while redrawLink() still chooses between the row and the button inside.
    aiControls_ = new QWidget(body);
    auto* ai = new QVBoxLayout(aiControls_);
    ai->setContentsMargins(0, 0, 0, 0);
    ai->setSpacing(8);
    connectedRow_ = new QWidget(aiControls_);
    auto* connectedLayout = new QHBoxLayout(connectedRow_);
    connectedLayout->setContentsMargins(0, 0, 0, 0);
    connectedLayout->addWidget(new SettingsSymbols::SymbolView("checkmark.circle.fill", Tint::green, 16, connectedRow_));
    connected_ = new QLabel(QStringLiteral("Claude Code подключён"), connectedRow_);
    QPalette green = connected_->palette();
    green.setColor(QPalette::WindowText, QColor(0x1f, 0x8a, 0x3b));
    connected_->setPalette(green);
    connectedLayout->addWidget(connected_);
    connectedLayout->addStretch(1);
    ai->addWidget(connectedRow_);
    connect_ = new QPushButton(QStringLiteral("Подключить Claude Code"), aiControls_);
    // The call is a toggle, but redrawLink() shows the button only while the link is known to be
    // absent.
    connect(connect_, &QPushButton::clicked, this, [this] { monitor_.toggleIntegration(); });
    ai->addWidget(connect_, 0, Qt::AlignLeading);
    // The choice is stored at the click, so leaving by either button keeps it.
    guard_ = new CheckRow(QStringLiteral("Не давать ИИ перегрузить Mac"),
                          [](bool on) { StoredOptions::setFlag(OverloadGuard::enabledKey, on); }, aiControls_);
    ai->addWidget(guard_);
    column->addWidget(aiControls_);

    login_ = new CheckRow(QStringLiteral("Запускать Tavrin Kelvane при входе в систему"),
                          [this](bool on) { monitor_.setLoginItem(on); }, body);
    column->addWidget(login_);
    column->addStretch(1);
    row->addLayout(column, 1);
    layout->addWidget(body);

    auto* buttons = new QHBoxLayout;
    skip_ = new LinkButton(QStringLiteral("Пропустить"), this);
    connect(skip_, &QPushButton::clicked, this, [this] { finish(); });
    buttons->addWidget(skip_);
    buttons->addStretch(1);
    back_ = new QPushButton(QStringLiteral("Назад"), this);
    connect(back_, &QPushButton::clicked, this, [this] { showStep(step_ - 1); });
    buttons->addWidget(back_);
    next_ = new QPushButton(this);
    next_->setDefault(true);
    // Reads `step_` at the click, so one connection serves both meanings of the button: at 0 and 1
    // it goes on, at 2 (2 + 1 is not below 3) it finishes.
    connect(next_, &QPushButton::clicked, this, [this] {
        if (step_ + 1 < stepCount) showStep(step_ + 1);
        else finish();
    });
    buttons->addWidget(next_);
    layout->addLayout(buttons);

    // With `this` as the context object, the connection ends when the tour is destroyed.
    connect(&monitor, &Monitor::changed, this, [this](Monitor::Published which) {
        if (which == Monitor::Published::integration || which == Monitor::Published::connecting) redrawLink();
        if (which == Monitor::Published::loginItem) login_->setChecked(monitor_.loginItem() == LoginItemStatus::enabled);
    });
    // Asked for after the connection above is made, so that a change it reports is not missed.
    monitor.refreshIntegration();
    showStep(0);
}

void FirstRunTour::showStep(int step) {
    // Clamped, so an index out of range lands on the nearest page: -1 gives 0, and 3 gives 2.
    step_ = std::clamp(step, 0, stepCount - 1);
    const Step& s = steps[step_];
    counter_->setText(QStringLiteral("%1 из 3").arg(step_ + 1));
    symbol_->setSymbol(s.symbol, Tint::primary);
    title_->setText(QString::fromUtf8(s.title));
    text_->setText(QString::fromUtf8(s.text));
    aiControls_->setVisible(step_ == 1);
    login_->setVisible(step_ == 2);
    // Both boxes are read again at each page turn; the guard counts as on when nothing is stored.
    guard_->setChecked(StoredOptions::flag(OverloadGuard::enabledKey, true));
    login_->setChecked(monitor_.loginItem() == LoginItemStatus::enabled);
    redrawLink();
    back_->setVisible(step_ > 0);
    next_->setText(step_ + 1 < stepCount ? QStringLiteral("Дальше") : QStringLiteral("Готово"));
    // Turning back to the first page hides "Назад", which may hold the focus; this moves it to a
    // button that is shown on every page.
    next_->setFocus();
}

// A Return the focused control did not take (a check box, "Назад", "Пропустить") is the
// last button's.
void FirstRunTour::keyPressEvent(QKeyEvent* event) {
    // Return is the main key and Enter the keypad's. click() takes the same path as the mouse, so
    // the page turns or the tour finishes.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && next_->isEnabled()) {
        next_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Three outcomes: with no status yet, neither the row nor the button shows; when connected, only
// the row; otherwise only the button, and that just when the monitor has an embedded CLI.
void FirstRunTour::redrawLink() {
    const std::optional<Integration::Status>& status = monitor_.integration();
    const bool connected = status && status->connected();
    connectedRow_->setVisible(connected);
    connect_->setVisible(status && !connected && monitor_.embeddedCLI());
    // Disabled while a connection is under way, so a second click cannot toggle it again.
    connect_->setEnabled(!monitor_.connecting());
}

void FirstRunTour::finish() {
    // Stored before `close_` runs, so the flag is set whatever the callback does with the tour.
    StoredOptions::setFlag("firstRunTourDone", true);
    if (close_) close_();
}
