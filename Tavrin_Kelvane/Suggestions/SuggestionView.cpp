/*
 * Shows the current suggestion as a column: header, reason, present load, a row for each app and a
 * button to put it off. Nothing is updated in place; rebuild() throws content_ away and makes it
 * anew from source_. Changes of suggestion, sample, palette or direction go through
 * rebuildLater(), which merges requests and waits until no mouse button is down. Clicks reach
 * QuitSuggestions through queued connections, so a button is not deleted in the middle of its own
 * click.
 */
#include "Tavrin_Kelvane/Suggestions/SuggestionView.hpp"

#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/LoadStatus/LoadLevelTitle.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/MenuBar/TabularText.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/SmallViews/ColorDot.hpp"
#include "Tavrin_Kelvane/Suggestions/AppIcon.hpp"
#include "Tavrin_Kelvane/Suggestions/QuitSuggestions.hpp"
#include "VantorCore/Actions/QuitPlan.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using namespace TavrinDesign;

// Also taken off in row() to work out the room there, so margins and the fit test stay in step.
constexpr int padding = 16;
constexpr int iconSide = 22;
constexpr int headerSymbolSide = 16;
constexpr int dotSide = 8;


// Text whose digits keep their width from sample to sample, at the leading edge of its
// room; with `wraps` it breaks between words onto more lines when the room is narrow.
class TabularLine : public QWidget {
public:
    TabularLine(QString text, const QFont& font, QColor color, bool wraps, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), color_(color), wraps_(wraps) {
        setFont(font);
        setAccessibleName(text_);
        // A line that does not wrap keeps the width of its hint; a wrapping one may be squeezed
        // and then asks for more height.
        QSizePolicy policy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Preferred);
        policy.setHeightForWidth(wraps);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return wraps_; }
    // Uses the same line breaks as paintEvent(), so the height reserved fits what is drawn: three
    // lines of 15 pixels ask for 45.
    int heightForWidth(int width) const override { return lineHeight() * static_cast<int>(lines(width).size()); }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Rounded up, as a width cut from 80.4 to 80 would leave the text too little room.
        return QSize(static_cast<int>(std::ceil(TabularText::width(text_, metrics))), lineHeight());
    }
    QSize minimumSizeHint() const override {
        // An unwrapped line cannot shrink below its whole text; a wrapped one can go down to its
        // widest piece.
        if (!wraps_) return sizeHint();
        return QSize(static_cast<int>(std::ceil(TabularText::widestPiece(text_, QFontMetricsF(font())))), lineHeight());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color_);
        TabularText::drawLines(painter, lines(width()), width(), lineHeight(), layoutDirection() == Qt::RightToLeft);
    }

private:
    int lineHeight() const { return static_cast<int>(std::ceil(QFontMetricsF(font()).height())); }

    QStringList lines(int width) const {
        if (!wraps_) return {text_};
        return TabularText::lines(text_, width, QFontMetricsF(font()));
    }

    QString text_;
    QColor color_;
    bool wraps_;
};

QLabel* label(const QString& text, const QFont& font, std::optional<QColor> color, bool wraps, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    // Names and reasons come from outside this view. By default QLabel guesses the format and
    // could take one with tags in it for rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wraps);
    // Texts start at the leading edge whatever their own direction.
    l->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                    (parent->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    // Without a color the label keeps the palette it inherits.
    if (color) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, *color);
        l->setPalette(palette);
    }
    return l;
}

QColor levelColor(LoadLevel level, const QWidget& widget) {
    // Has no default case, so a compiler can warn about a level added later; the return after the
    // switch serves values outside the four.
    switch (level) {
        case LoadLevel::ok: return StatusColors::green.resolved(widget);
        case LoadLevel::busy: return StatusColors::yellow.resolved(widget);
        case LoadLevel::overloaded: return StatusColors::orange.resolved(widget);
        case LoadLevel::critical: return StatusColors::red.resolved(widget);
    }
    return StatusColors::green.resolved(widget);
}

}  // namespace

// Builds the content at once, so source_ must already be able to give the suggestions and the
// snapshot.
SuggestionView::SuggestionView(Source source, QWidget* parent) : QWidget(parent), source_(std::move(source)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(width);
    rebuild();
}

void SuggestionView::follow(bool suggestionChanged) {
    // A new sample alone matters just while a suggestion is shown, because the load line and the
    // apps' figures come from it.
    if (suggestionChanged || source_.suggestions().suggestion()) rebuildLater();
}

void SuggestionView::changeEvent(QEvent* event) {
    // Colors are resolved and labels aligned while building, so neither would follow such a change
    // without a new build.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) rebuildLater();
    QWidget::changeEvent(event);
}

void SuggestionView::rebuildLater() {
    // pending_ stays set until rebuild() clears it, so several changes in one turn of the event
    // loop cost one rebuild.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { rebuildWhenReleased(); });
}

void SuggestionView::rebuildWhenReleased() {
    // A direct rebuild() may have come first and cleared the flag; then there is nothing left to
    // do.
    if (!pending_) return;
    // A button held down would be replaced under the owner's click: wait for its release.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // pending_ remains set while waiting, so changes that arrive meanwhile join this rebuild.
        QTimer::singleShot(100, this, [this] { rebuildWhenReleased(); });
        return;
    }
    rebuild();
}

void SuggestionView::rebuild() {
    pending_ = false;
    // Deletes the old widgets immediately. This must not run inside a signal handler of one of the
    // buttons made below.
    delete content_;
    content_ = new QWidget(this);
    layout_->addWidget(content_);
    const std::optional<QuitSuggestion>& shown = source_.suggestions().suggestion();
    if (shown) {
        // A copy, because shown refers to the member of QuitSuggestions that answers replace.
        const QuitSuggestion suggestion = *shown;
        const QFont base = font();
        const QColor secondary = secondaryForeground(palette());
        auto* column = new QVBoxLayout(content_);
        column->setContentsMargins(padding, padding, padding, padding);
        column->setSpacing(10);

        // Any source other than "ai" gets the header of the application's own proposal.
        const bool byAgent = suggestion.source == "ai";
        auto* header = new QHBoxLayout();
        header->setSpacing(6);
        header->addWidget(new SymbolMark(byAgent ? BarSymbols::sparkles : BarSymbols::gaugeHigh,
                                         StatusColors::orange.resolved(*this), headerSymbolSide, content_));
        QFont headline = TavrinDesign::fontOfStyle(base, TextStyle::headline);
        headline.setWeight(QFont::DemiBold);
        header->addWidget(label(byAgent ? QStringLiteral("ИИ просит освободить ресурсы") : QStringLiteral("Мак перегружен"),
                                headline, std::nullopt, false, content_));
        header->addStretch(1);
        column->addLayout(header);

        // Skipped when empty, since an empty label would still take up a line and the column's
        // spacing.
        if (!suggestion.reason.empty())
            column->addWidget(label(QString::fromStdString(suggestion.reason), TavrinDesign::fontOfStyle(base, TextStyle::callout),
                                    secondary, true, content_));

        if (const std::optional<VantorSnapshot>& snapshot = source_.snapshot()) {
            auto* load = new QHBoxLayout();
            load->setSpacing(6);
            const QFont caption = TavrinDesign::fontOfStyle(base, TextStyle::caption);
            const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(caption).height()));
            load->addWidget(new ColorDot(dotSide, levelColor(snapshot->assessment.level, *this), content_, lineHeight), 0, Qt::AlignTop);
            // usage is a fraction: 0.847 shows as 85. The apps' cpuPercent is printed without this
            // factor.
            const long cpu = std::lround(snapshot->metrics.cpu.usage * 100);
            const std::string text = "Сейчас: " + title(snapshot->assessment.level) + ", CPU " + std::to_string(cpu) +
                                     "%, память " + memorySummaryText(snapshot->metrics.memory);
            // The stretch gives the line the rest of the row, the width it wraps in.
            load->addWidget(new TabularLine(QString::fromStdString(text), caption,
                                            palette().color(QPalette::WindowText), true, content_),
                            1);
            column->addLayout(load);
        }

        column->addWidget(label(QStringLiteral("Закрыть эти программы? Они не связаны с ИИ; несохранённые документы "
                                               "программа спросит сама."),
                                TavrinDesign::fontOfStyle(base, TextStyle::caption), secondary, true, content_));
        for (const QuitSuggestion::Item& item : suggestion.items) column->addWidget(row(suggestion, item, content_));

        auto* footer = new QHBoxLayout();
        footer->addStretch(1);
        auto* later = new QPushButton(QStringLiteral("Не сейчас"), content_);
        later->setAutoDefault(false);
        // Queued, since dismissing can lead to a rebuild that deletes this very button; the call
        // then runs after the click has been handled. The buttons in row() are connected the same
        // way.
        connect(later, &QPushButton::clicked, this, [this] { source_.suggestions().dismissSuggestion(); },
                Qt::QueuedConnection);
        footer->addWidget(later);
        column->addLayout(footer);
    }
    // A child made after its parent became visible stays hidden until it is shown, and
    // adjustSize() below has to count it.
    content_->show();
    adjustSize();
    // Comes last, so a listener finds the new size.
    Q_EMIT rebuilt();
}

QWidget* SuggestionView::row(const QuitSuggestion& suggestion, const QuitSuggestion::Item& item, QWidget* parent) {
    const QFont base = font();
    const QColor secondary = secondaryForeground(palette());
    auto* box = new QWidget(parent);
    box->setAccessibleName(QString::fromStdString(item.name));

    // Starts from the figures stored with the proposal; they stay in use when there is no sample
    // or the app is no longer in it.
    double cpu = item.cpuPercent;
    std::uint64_t memory = item.memoryBytes;
    if (const std::optional<VantorSnapshot>& snapshot = source_.snapshot()) {
        auto live = std::find_if(snapshot->apps.begin(), snapshot->apps.end(),
                                 [&](const AppGroup& app) { return app.bundlePath == item.bundlePath; });
        if (live != snapshot->apps.end()) {
            cpu = live->cpuPercent;
            memory = live->memoryBytes;
        }
    }

    auto* information = new QWidget(box);
    auto* info = new QHBoxLayout(information);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(8);
    auto* icon = new QLabel(information);
    // The screen's pixel ratio keeps the icon sharp: at a ratio of 2, the 22 units are drawn from
    // up to 44 pixels.
    icon->setPixmap(appIcon(item.bundlePath, item.bundleID).pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    icon->setFixedSize(iconSide, iconSide);
    info->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    // One line: a name longer than the row ends in "…".
    texts->addWidget(new QueueWidgets::LineText(QString::fromStdString(item.name), base, Tint::primary, true, false, information));
    // Rounded to whole percent: 12.6 shows as "CPU 13%".
    const QString figures = QString::asprintf("CPU %.0f%% · ", cpu) + QString::fromStdString(formatMegabytesOrGigabytes(memory));
    // Aligned, so its fixed width does not cap the column the name has.
    texts->addWidget(new TabularLine(figures, TavrinDesign::fontOfStyle(base, TextStyle::caption), secondary, false, information),
                     0, Qt::AlignLeading);
    info->addLayout(texts);

    auto* actions = new QWidget(box);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    std::optional<QString> status;
    // Goes by the recorded answer and not by the process, so an app reads as closed from the
    // moment it was asked to quit.
    if (suggestion.quits(item.name)) {
        status = QStringLiteral("закрыта");
    } else if (suggestion.keeps(item.name)) {
        status = QStringLiteral("оставлена");
    }
    if (status) {
        buttons->addWidget(label(*status, TavrinDesign::fontOfStyle(base, TextStyle::caption), secondary, false, actions));
    } else {
        auto* keep = new QPushButton(QStringLiteral("Оставить"), actions);
        keep->setAutoDefault(false);
        // item is captured by value, because the click comes long after row() has returned and its
        // reference may be gone.
        connect(keep, &QPushButton::clicked, this, [this, item] { source_.suggestions().keep(item); },
                Qt::QueuedConnection);
        buttons->addWidget(keep);
        // The button says what acceptSuggestion() will do: for such a bundle it shuts the
        // simulators down rather than watching the app.
        const bool simulators = QuitPlan::forBundle(item.bundlePath) == QuitPlan::shutDownSimulators;
        auto* quit = new QPushButton(simulators ? QStringLiteral("Выключить симуляторы") : QStringLiteral("Закрыть"), actions);
        quit->setAutoDefault(false);
        TavrinDesign::makeProminent(*quit);
        connect(quit, &QPushButton::clicked, this, [this, item] { source_.suggestions().acceptSuggestion(item); },
                Qt::QueuedConnection);
        buttons->addWidget(quit);
    }

    // Side by side when both fit the row, else the buttons under the app.
    const int room = width - 2 * padding;
    // The 8 is the spacing set on the shared line below and must match it. In a room of 300, an
    // app part of 180 and buttons of 110 make 298 and share a line; buttons of 115 make 303 and go
    // underneath.
    const bool sideBySide = information->sizeHint().width() + 8 + actions->sizeHint().width() <= room;
    if (sideBySide) {
        // box gets its layout this late because the choice needs the size hints of both finished
        // parts.
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(information);
        line->addStretch(1);
        line->addWidget(actions);
    } else {
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addWidget(information, 0, Qt::AlignLeading);
        auto* under = new QHBoxLayout();
        // Pushes the buttons to the trailing edge, where they also stand when side by side.
        under->addStretch(1);
        under->addWidget(actions);
        stack->addLayout(under);
    }
    return box;
}
