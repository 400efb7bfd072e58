/*
 * Builds the updates page and the popover's banner and keeps them in step with UpdatesModel and
 * SelfUpdater. The page's constructor creates the fixed widgets once; redraw() then runs after
 * each changed() of either object, switches their visibility and rebuilds the rows and the summary
 * from the last report. Buttons start work in the model, the updater or UpdateLinks and leave the
 * page alone: the signals bring the new state. A row carries its update's path as object name, and
 * the lookups at the end rely on that.
 */
#include "Tavrin_Kelvane/Updates/UpdatesView.hpp"

#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Windows/LayoutRows.hpp"
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Suggestions/AppIcon.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"
#include "Tavrin_Kelvane/Updates/TestFlightKeyView.hpp"
#include "Tavrin_Kelvane/Updates/UpdateLinks.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesModel.hpp"
#include "Tavrin_Kelvane/Windows/HowItWorks.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString joined(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << qtText(name);
    return list.join(QStringLiteral(", "));
}

QString siteHost() { return qtText(SelfUpdate::Settings::builtIn().updateHost); }

QString place(AppUpdates::Source source) {
    switch (source) {
    case AppUpdates::Source::appStore: return QStringLiteral("App Store");
    case AppUpdates::Source::sparkle: return QStringLiteral("сайт разработчика");
    case AppUpdates::Source::tavrin: return siteHost();
    case AppUpdates::Source::testFlight: return QStringLiteral("TestFlight");
    }
    // Reached only by a value outside the four sources. The switch has no default label, so a
    // compiler can warn when a source is added; updateRow() leaves the place out when this text is
    // empty.
    return {};
}

QLabel* caption(const QString& text, QWidget* parent) { return paneNote(text, parent, TavrinDesign::TextStyle::caption); }

constexpr int iconSide = 24;

// The app as the file manager shows its file, else the generic app icon.
QLabel* appIconLabel(const std::string& path, QWidget* parent) {
    QIcon icon = QFileIconProvider().icon(QFileInfo(qtText(path)));
    if (icon.isNull()) icon = genericAppIcon();
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("appIcon"));
    label->setFixedSize(iconSide, iconSide);
    // The pixmap is asked for at the parent's pixel ratio: at ratio 2 the 24-point icon has up to
    // 48 pixels a side and stays sharp in the fixed label.
    label->setPixmap(icon.pixmap(QSize(iconSide, iconSide), parent->devicePixelRatioF()));
    return label;
}


// One update: name, versions and source, and the source's controls.
QWidget* updateRow(const AppUpdates::Update& update, SelfUpdater& updater, QWidget* parent) {
    auto* row = new QWidget(parent);
    // The key for rowButtons() and rowIcon(), which must be given the very same path text.
    row->setObjectName(qtText(update.path));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(appIconLabel(update.path, row), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(qtText(update.name), row);
    // A label guesses the format by default; plain text keeps an application name that holds
    // something like "<b>" from being read as markup.
    name->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    const QString where = place(update.source);
    // For an App Store update from 1.2 to 1.3 the line reads "1.2 → 1.3 · App Store"; with an
    // empty place the dot goes too.
    QLabel* detail = caption(qtText(update.installed) + QStringLiteral(" → ") + qtText(update.available) +
                                 (where.isEmpty() ? QString() : QStringLiteral(" · ") + where),
                             row);
    detail->setWordWrap(false);
    texts->addWidget(detail);
    // The stretch gives the texts the spare width, which pushes the controls to the right edge.
    line->addLayout(texts, 1);
    switch (update.source) {
    case AppUpdates::Source::sparkle: {
        // A link that does not pass httpsOnly() gets no news button; the button that starts the
        // application is there either way.
        if (UpdateLinks::httpsOnly(update.link)) {
            auto* news = new LinkButton(QStringLiteral("Что нового"), row);
            // The link, like the path below, is copied into the handler, because a new check
            // replaces the report this update belongs to while the row may still be on screen.
            QObject::connect(news, &QPushButton::clicked, row, [link = update.link] { UpdateLinks::open(link); });
            line->addWidget(news);
        }
        auto* open = new QPushButton(QStringLiteral("Открыть программу"), row);
        open->setToolTip(QStringLiteral("Программа обновляется сама: обычно при запуске или в меню «Проверить обновления»"));
        QObject::connect(open, &QPushButton::clicked, row, [path = update.path] { UpdateLinks::startApp(path); });
        line->addWidget(open);
        break;
    }
    case AppUpdates::Source::tavrin: {
        // While the updater is in a step, a spinner and the step's text stand in place of the
        // button, so a second install cannot be started from here. The button returns with the
        // first redraw that finds no step.
        if (updater.step()) {
            line->addWidget(new Spinner(row), 0, Qt::AlignVCenter);
            line->addWidget(caption(SelfUpdater::stepText(*updater.step()), row));
        } else {
            auto* install = new QPushButton(QStringLiteral("Установить и перезапустить"), row);
            install->setDefault(false);
            // The report and the updater can disagree: preview() shows a report without telling
            // the updater, so the row may exist while there is no release to install.
            install->setEnabled(updater.available().has_value());
            QObject::connect(install, &QPushButton::clicked, &updater, [&updater] { updater.install(); });
            line->addWidget(install);
        }
        break;
    }
    case AppUpdates::Source::appStore:
    case AppUpdates::Source::testFlight: break;  // no store on this system
    }
    return row;
}

}  // namespace

// Stacks the page from top to bottom and leaves it to the closing redraw() to decide what shows.
// The model and its updater are held by reference and have to outlive the page's use of them.
UpdatesView::UpdatesView(UpdatesModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(520, 220);
    // A click on the page's background brings Return here, to "Готово".
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(paneNote(QStringLiteral("Kelvane только проверяет, устанавливаете вы."), this), 1);
    header->addWidget(new HowItWorks(
        QStringLiteral("Проверяются программы, которые обновляются сами, и сам Tavrin Kelvane. Для этого Kelvane "
                       "обращается на сайты разработчиков и на ") +
            (siteHost().isEmpty() ? QStringLiteral("сайт Tavrin Kelvane") : siteHost()) +
            QStringLiteral(" — только когда открыто это окно. Устанавливаете вы."),
        this));
    layout->addLayout(header);
    progress_ = new QWidget(this);
    auto* progressLine = new QHBoxLayout(progress_);
    progressLine->setContentsMargins(0, 0, 0, 0);
    progressLine->setSpacing(8);
    progressLine->addWidget(new Spinner(progress_), 0, Qt::AlignVCenter);
    progressLine->addWidget(paneNote(QStringLiteral("Проверяю…"), progress_), 0, Qt::AlignVCenter);
    progressLine->addStretch(1);
    layout->addWidget(progress_);
    upToDateLine_ = new QWidget(this);
    auto* upToDateLine = new QHBoxLayout(upToDateLine_);
    upToDateLine->setContentsMargins(0, 0, 0, 0);
    upToDateLine->setSpacing(6);
    upToDateSymbol_ = new SettingsSymbols::SymbolView("checkmark.circle.fill", Tint::green, 14, upToDateLine_);
    upToDateLine->addWidget(upToDateSymbol_, 0, Qt::AlignVCenter);
    upToDate_ = new QLabel(QStringLiteral("Все проверенные программы обновлены"), upToDateLine_);
    upToDate_->setFont(TavrinDesign::fontOfStyle(upToDate_->font(), TavrinDesign::TextStyle::callout));
    QPalette green = upToDate_->palette();
    green.setColor(QPalette::WindowText, QColor(0x1f, 0x8a, 0x3b));
    upToDate_->setPalette(green);
    upToDateLine->addWidget(upToDate_, 0, Qt::AlignVCenter);
    upToDateLine->addStretch(1);
    layout->addWidget(upToDateLine_);
    rows_ = new QScrollArea(this);
    rows_->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the scroll area and scrolls when its rows need more height
    // than the area has.
    rows_->setWidgetResizable(true);
    // Created without a parent: setWidget() below hands it to the scroll area, which then owns it.
    rowList_ = new QWidget;
    rowLayout_ = new QVBoxLayout(rowList_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(8);
    rows_->setWidget(rowList_);
    layout->addWidget(rows_);
    summary_ = new QWidget(this);
    summaryLayout_ = new QVBoxLayout(summary_);
    summaryLayout_->setContentsMargins(0, 0, 0, 0);
    summaryLayout_->setSpacing(2);
    layout->addWidget(summary_);
    error_ = new QLabel(this);
    error_->setWordWrap(true);
    error_->setTextFormat(Qt::PlainText);
    QPalette orange = error_->palette();
    orange.setColor(QPalette::WindowText, QColor(0xc2, 0x5e, 0x00));
    error_->setPalette(orange);
    layout->addWidget(error_);
    // Takes up leftover height, so the divider and the controls below stay at the bottom when the
    // rows are hidden.
    layout->addStretch(1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    SelfUpdater& updater = model.updater();
    // `updater` is itself a reference, so the capture binds the SelfUpdater and not a local of
    // this constructor; it stays valid after the constructor returns.
    auto_ = new CheckRow(QStringLiteral("Проверять обновления Tavrin Kelvane автоматически (раз в день)"),
                         [&updater](bool on) { updater.setAutoCheck(on); }, this);
    layout->addWidget(auto_);
    // The form can ask for a fresh check through this callback; while a check is running the model
    // ignores the request.
    key_ = new TestFlightKeyView([this] { model_.check(); }, this);
    layout->addWidget(key_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    busy_ = new Spinner(this);
    buttons->addWidget(busy_, 0, Qt::AlignVCenter);
    again_ = new QPushButton(QStringLiteral("Проверить снова"), this);
    connect(again_, &QPushButton::clicked, this, [this] { model_.check(); });
    buttons->addWidget(again_);
    done_ = new QPushButton(QStringLiteral("Готово"), this);
    // Qt lets a default button answer Return by itself only inside a QDialog. This page is a plain
    // widget, so keyPressEvent() does the pressing.
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    buttons->addWidget(done_);
    layout->addLayout(buttons);
    // `this` as context ends both connections when the page is destroyed, so no later signal
    // reaches a dead page.
    connect(&model, &UpdatesModel::changed, this, [this] { redraw(); });
    connect(&updater, &SelfUpdater::changed, this, [this] { redraw(); });
    redraw();
}

// Brings the whole page to the present state, so it can be called at any time and repeatedly. With
// no report, a running check shows the progress line; with an earlier report that report stays up
// and the small spinner by the buttons turns instead. With neither, the progress line, the rows
// and the summary are all hidden.
void UpdatesView::redraw() {
    const std::optional<AppUpdates::Report>& report = model_.report();
    SelfUpdater& updater = model_.updater();
    progress_->setVisible(model_.checking() && !report);
    upToDateLine_->setVisible(report && report->updates.empty());
    rows_->setVisible(report && !report->updates.empty());
    summary_->setVisible(report.has_value());
    // Both lists are emptied before the refill, because the code below only appends: otherwise
    // each signal would add the same rows again.
    removeRowsLater(*rowLayout_);
    removeRowsLater(*summaryLayout_);
    if (report) {
        for (const AppUpdates::Update& update : report->updates) rowLayout_->addWidget(updateRow(update, updater, rowList_));
        // The stretch keeps a few rows together at the top when the area is taller than they are.
        // The minimum height set next follows the content up to 240: rows needing 96 get 96, rows
        // needing 600 get 240 and scroll.
        rowLayout_->addStretch(1);
        // Short lists show whole; a long one scrolls within what the page leaves it.
        rows_->setMinimumHeight(std::min(rowList_->sizeHint().height(), 240));
        // Each arg() fills the lowest marker left, so the order of the two calls matters: the
        // checked count goes to %1, the unchecked one to %2.
        summaryLayout_->addWidget(caption(QStringLiteral("Проверено программ: %1. Обновляются по-своему и не проверялись: %2.")
                                              .arg(report->checked)
                                              .arg(report->notChecked),
                                          summary_));
        if (!report->tooNew.empty())
            summaryLayout_->addWidget(
                caption(QStringLiteral("Новая версия требует более новой системы: ") + joined(report->tooNew), summary_));
        if (!report->failed.empty())
            summaryLayout_->addWidget(caption(QStringLiteral("Не ответили: ") + joined(report->failed), summary_));
    }
    error_->setVisible(updater.error().has_value());
    // The text is replaced only when there is an error; with none the label is hidden, and what it
    // still holds is not seen.
    if (updater.error()) error_->setText(qtText(*updater.error()));
    auto_->setChecked(updater.autoCheck());
    busy_->setVisible(model_.checking() && report);
    // Matches the model, which drops a request made during a check.
    again_->setEnabled(!model_.checking());
}

bool UpdatesView::takeReturn(const QKeyEvent& event) {
    // Enter on the number pad arrives with KeypadModifier set, so that bit is masked out first:
    // keypad Enter counts as plain, Shift+Return does not.
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) || !done_->isEnabled()) return false;
    // Going through click() runs the same handler as the mouse, so `close` is called in one place.
    done_->click();
    return true;
}

// "Готово" is the page's default button: Return presses it from anywhere on the page that
// does not take Return itself, as a dialog's default button is pressed.
void UpdatesView::keyPressEvent(QKeyEvent* event) {
    if (takeReturn(*event)) return;
    // The base class ignores a key it has no use for, which lets the parent widget have it.
    QWidget::keyPressEvent(event);
}

QStringList UpdatesView::summaryLines() const {
    QStringList lines;
    // Labels come in the order redraw() added them: the counts, then the too new, then those that
    // did not answer.
    for (const QLabel* label : summary_->findChildren<QLabel*>()) lines << label->text();
    return lines;
}

QList<QPushButton*> UpdatesView::rowButtons(const QString& path) const {
    QWidget* row = rowList_->findChild<QWidget*>(path);
    // A path without a row gives an empty list, so callers need no check of their own.
    return row ? row->findChildren<QPushButton*>() : QList<QPushButton*>{};
}

QLabel* UpdatesView::rowIcon(const QString& path) const {
    QWidget* row = rowList_->findChild<QWidget*>(path);
    // The name tells the icon apart from the row's text labels, which are QLabels as well.
    return row ? row->findChild<QLabel*>(QStringLiteral("appIcon")) : nullptr;
}

// Sets up the banner once; its visibility and text follow the updater through redraw(). The button
// does not install anything itself, it calls `open`, which may be empty.
UpdateBanner::UpdateBanner(SelfUpdater& updater, std::function<void()> open, QWidget* parent)
    : QWidget(parent), updater_(updater) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* symbol = new SettingsSymbols::SymbolView("arrow.down.circle.fill", Tint::primary, 14, this);
    symbol->useAccent();
    line->addWidget(symbol);
    text_ = caption({}, this);
    text_->setWordWrap(false);
    QPalette primary = text_->palette();
    // Gives the text the banner's own foreground in place of the colour caption() set.
    primary.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    text_->setPalette(primary);
    line->addWidget(text_, 1);
    install_ = new QPushButton(QStringLiteral("Установить…"), this);
    install_->setFont(TavrinDesign::fontOfStyle(install_->font(), TavrinDesign::TextStyle::caption));
    connect(install_, &QPushButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    line->addWidget(install_);
    connect(&updater, &SelfUpdater::changed, this, [this] { redraw(); });
    redraw();
}

// Without a release the banner hides and keeps its last text, which is set afresh before it
// matters again.
void UpdateBanner::redraw() {
    const std::optional<SelfUpdate::Release>& release = updater_.available();
    setVisible(release.has_value());
    if (release) text_->setText(QStringLiteral("Доступен Tavrin Kelvane ") + qtText(release->version));
}
