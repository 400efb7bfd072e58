/*
 * Draws the panel's content as one widget tree made afresh from the model's current values. No
 * label is updated in place: a change of the model or of the palette discards the tree and builds
 * the next one, so the building code is the single place that decides what is visible. The buttons
 * act only through the two callbacks given at construction, and the fixed-size layout makes the
 * view follow the height of whatever was built.
 */
#include "Tavrin_Kelvane/LowDisk/LowDiskView.hpp"

#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskModel.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskRules.hpp"
#include "Tavrin_Kelvane/LowDisk/LowDiskTexts.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"
#include "Tavrin_Kelvane/SmallViews/ColorDot.hpp"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace LowDiskViewFile {

using namespace TavrinDesign;

constexpr int padding = 16;
constexpr int dotSide = 7;

QLabel* label(const std::string& text, TextStyle style, QWidget* parent, QColor color = {}, bool semibold = false) {
    auto* l = new QLabel(QString::fromStdString(text), parent);
    // Folder names end up in these labels; with automatic detection, a name that looks like markup
    // would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    QFont font = fontOfStyle(parent->font(), style);
    if (semibold) font.setWeight(QFont::DemiBold);
    l->setFont(font);
    // A default QColor is invalid and means the inherited text colour, which then keeps following
    // the parent's palette.
    if (color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    }
    return l;
}


QColor safetyColour(DiskUsage::Safety safety, const QWidget& w) {
    switch (safety) {
    case DiskUsage::Safety::safe: return StatusColors::green.resolved(w);
    case DiskUsage::Safety::review: return StatusColors::orange.resolved(w);
    case DiskUsage::Safety::keep: return QColor(Qt::gray);
    }
    return QColor(Qt::gray);
}

std::string shortDate(Date date) {
    // Qt takes milliseconds since the epoch. The day is then read in the local time zone, so a
    // moment shortly before midnight UTC can show as the next day further east.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).date(), QLocale::ShortFormat).toStdString();
}

}  // namespace LowDiskViewFile

using namespace TavrinDesign;

// The model is held by a QPointer and has to exist here, as its signal is connected at once.
// Either callback may be empty; its step is then skipped.
LowDiskView::LowDiskView(LowDiskModel& model, std::function<void()> close, std::function<void(MainSection)> open,
                         std::string home, AppLanguage language, QWidget* parent)
    : QWidget(parent), model_(&model), close_(std::move(close)), open_(std::move(open)), home_(std::move(home)),
      language_(language) {
    // Child widgets inherit the direction, so the rows and buttons are mirrored without any code
    // of their own.
    if (language_ == AppLanguage::he) setLayoutDirection(Qt::RightToLeft);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Keeps the view at exactly its size hint, so it grows and shrinks as rows come and go between
    // rebuilds.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    // With the view as context object, the connection ends when the view is destroyed.
    connect(&model, &LowDiskModel::changed, this, [this] { rebuild(); });
    // The model's present state sends no signal, so the first content is built by hand.
    rebuild();
}

void LowDiskView::open(MainSection section) {
    if (close_) close_();
    if (open_) open_(section);
}

void LowDiskView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colours are resolved once, while the content is made, and written into the labels; without a
    // rebuild they would stay those of the old palette.
    if (event->type() == QEvent::PaletteChange) rebuild();
}

void LowDiskView::rebuild() {
    // The QPointer turns null when the model is destroyed first; the last content then stays as it
    // is.
    if (!model_) return;
    if (content_) {
        // The old tree leaves the layout and is hidden at once, so it never shows beside the new
        // one. Its deletion waits for the event loop, because a rebuild may be running inside an
        // event of one of its own widgets.
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = makeContent();
    layout_->addWidget(content_);
}

QWidget* LowDiskView::makeContent() {
    const LowDiskModel& model = *model_;
    auto* content = new QWidget(this);
    content->setFixedWidth(width);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(LowDiskViewFile::padding, LowDiskViewFile::padding, LowDiskViewFile::padding, LowDiskViewFile::padding);
    column->setSpacing(10);
    const QColor secondary = secondaryForeground(palette());

    auto* header = new QHBoxLayout();
    // Uses the same bound as the raising rules: exactly 5 GB is still orange, one byte less is
    // red.
    const QColor driveColour = model.free >= LowDiskRules::criticalLevel ? StatusColors::orange.resolved(*this)
                                                                         : StatusColors::red.resolved(*this);
    auto* drive = new SymbolMark("internaldrive", driveColour, 18, content);
    drive->setObjectName(model.free >= LowDiskRules::criticalLevel ? QStringLiteral("driveOrange")
                                                                   : QStringLiteral("driveRed"));
    header->addWidget(drive, 0, Qt::AlignVCenter);
    header->addWidget(LowDiskViewFile::label("Заканчивается место на диске", TextStyle::headline, content, {}, true), 1);
    column->addLayout(header);

    auto* figures = new QVBoxLayout();
    figures->setSpacing(2);
    figures->addWidget(LowDiskViewFile::label(LowDiskTexts::usageLine(model.total, model.free), TextStyle::callout, content));
    // The empty date never reaches the screen, since without a change no line is made.
    const std::string since = model.change ? LowDiskViewFile::shortDate(model.change->since) : std::string();
    if (auto line = LowDiskTexts::changeLine(model.change, since))
        figures->addWidget(LowDiskViewFile::label(*line, TextStyle::caption, content, secondary));
    column->addLayout(figures);

    auto* growth = new QVBoxLayout();
    growth->setSpacing(4);
    growth->addWidget(LowDiskViewFile::label(LowDiskTexts::recentTitle(model.recentSince), TextStyle::caption, content, secondary, true));
    // A running search takes precedence over entries already in the model, which are not shown
    // until it ends.
    if (model.scanning) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        row->addWidget(new Spinner(content), 0, Qt::AlignVCenter);
        row->addWidget(LowDiskViewFile::label("Ищу…", TextStyle::caption, content), 1);
        growth->addLayout(row);
    } else if (!model.recent.empty() || !model.scanned) {
        // Also runs with an empty list when `scanned` is false; then only the title stands,
        // without claiming that nothing was found.
        for (const DiskUsage::Change& change : model.recent) {
            auto* row = new QWidget(content);
            // The title may be a description of the kind instead of a name, so the tooltip is
            // where the exact path can be seen.
            row->setToolTip(QString::fromStdString(change.path));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            // Looked up once from the path, so the dot's colour and the caption under the title
            // agree.
            const DiskUsage::Safety safety = DiskUsage::kind(change.path, home_).safety;
            line->addWidget(new ColorDot(LowDiskViewFile::dotSide, LowDiskViewFile::safetyColour(safety, *this), row), 0, Qt::AlignVCenter);
            auto* names = new QVBoxLayout();
            names->setSpacing(0);
            names->addWidget(LowDiskViewFile::label(LowDiskTexts::changeTitle(change, home_, language_), TextStyle::callout, row));
            names->addWidget(LowDiskViewFile::label(LowDiskTexts::safetyTitle(safety), TextStyle::caption, row, secondary));
            line->addLayout(names, 1);
            line->addWidget(LowDiskViewFile::label(LowDiskTexts::growthText(change.bytes), TextStyle::callout, row), 0, Qt::AlignVCenter);
            growth->addWidget(row);
        }
    } else {
        // Shown only when `scanned` is set, no search is running and the list is empty.
        auto* none = LowDiskViewFile::label("Крупных новых файлов не нашлось: место заняли система, своп или папки, которые Kelvane не видит.",
                           TextStyle::caption, content, secondary);
        none->setWordWrap(true);
        growth->addWidget(none);
    }
    column->addLayout(growth);

    if (auto line = LowDiskTexts::safeLine(model.safeBytes)) {
        auto* safe = LowDiskViewFile::label(*line, TextStyle::caption, content, StatusColors::green.resolved(*this));
        safe->setWordWrap(true);
        column->addWidget(safe);
    }

    auto* buttons = new QHBoxLayout();
    auto* later = new QPushButton(QStringLiteral("Не сейчас"), content);
    later->setAutoDefault(false);
    // Queued, so the click handling of the button has finished before the callback hides the panel
    // or causes the content to be replaced. The call is dropped if the view is destroyed in
    // between.
    connect(later, &QPushButton::clicked, this, [this] { if (close_) close_(); }, Qt::QueuedConnection);
    buttons->addWidget(later);
    buttons->addStretch(1);
    auto* disk = new QPushButton(QStringLiteral("Место на диске…"), content);
    disk->setAutoDefault(false);
    connect(disk, &QPushButton::clicked, this, [this] { open(MainSection::disk); }, Qt::QueuedConnection);
    buttons->addWidget(disk);
    // Title and safe line come from the same byte count, so both name the same amount, or with 0
    // bytes the line is absent and the title is plain.
    auto* clean = new QPushButton(QString::fromStdString(LowDiskTexts::cleanButtonTitle(model.safeBytes)), content);
    clean->setAutoDefault(false);
    TavrinDesign::makeProminent(*clean);
    connect(clean, &QPushButton::clicked, this, [this] { open(MainSection::cleanup); }, Qt::QueuedConnection);
    buttons->addWidget(clean);
    column->addLayout(buttons);
    return content;
}
