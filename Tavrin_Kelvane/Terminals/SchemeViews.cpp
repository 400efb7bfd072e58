/*
 * Paints a scheme as a list row and as a sample of terminal text, and builds the label pair that
 * credits it. Row and sample each hold a copy of their scheme and compute the geometry anew at
 * every paint, with colours going through schemeColor(). The sample gets its text from lines(),
 * whose count has to agree with the height in sizeHint(). The credit picks its texts once, in its
 * constructor, and afterwards only shortens the link again when its width changes.
 */
#include "Tavrin_Kelvane/Terminals/SchemeViews.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/Terminals/PaneLook.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalFrames.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The index is checked first, so a scheme with fewer than n + 1 palette entries is not read past
// its end.
QColor ansi(const TerminalScheme& s, std::size_t n) { return schemeColor(n < s.ansi.size() ? s.ansi[n] : ""); }

QFont captionFont(const QFont& base, double scale) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * scale);
    return f;
}

// Derived from the palette's primary foreground, so outline and licence text follow the
// application's theme and not the scheme.
QColor faded(const QPalette& palette, double alpha) {
    QColor c = TavrinDesign::primaryForeground(palette);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

}  // namespace

// ---- row ----

SchemeRow::SchemeRow(TerminalScheme scheme, QWidget* parent) : QWidget(parent), scheme_(std::move(scheme)) {
    setAccessibleName(QString::fromStdString(scheme_.name));
}

QSize SchemeRow::sizeHint() const { return {260, std::max(26, fontMetrics().height() + 10)}; }

void SchemeRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Laid out from the leading edge and mirrored in right to left: the swatch leads, the
    // licence trails.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    // Reflects a rectangle across the row's width: in a row 260 wide, one spanning 4 to 60 comes
    // out spanning 200 to 256. Everything below is computed for left to right and passed through
    // here once, just before drawing.
    const auto place = [&](const QRectF& r) {
        return mirrored ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r;
    };
    // AlignAbsolute keeps Qt from swapping left and right by itself in a right-to-left layout; the
    // mirroring is already done here, and a second swap would undo it.
    const Qt::Alignment leading = Qt::AlignVCenter | Qt::AlignAbsolute | (mirrored ? Qt::AlignRight : Qt::AlignLeft);
    constexpr double dot = 6, gap = 2, pad = 5, spacing = 8;
    // 6 dots of 6, 5 gaps of 2 and 5 of padding on both sides give 56, so the strip spans 4 to 60
    // and the name starts at 68.
    const double stripWidth = 6 * dot + 5 * gap + 2 * pad;
    const double stripHeight = dot + 2 * pad;
    const QRectF strip(4, (height() - stripHeight) / 2, stripWidth, stripHeight);
    p.setPen(QPen(faded(palette(), 0.18), 1));
    p.setBrush(schemeColor(scheme_.background));
    // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it crisp under
    // antialiasing.
    p.drawRoundedRect(place(strip).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(Qt::NoPen);
    for (std::size_t i = 1; i <= 6; ++i) {
        p.setBrush(ansi(scheme_, i));
        // Dot i starts at 9 + (i - 1) * 8, so the sixth spans 49 to 55 and leaves the 5 of padding
        // before the strip's end.
        p.drawEllipse(place(QRectF(strip.left() + pad + static_cast<double>(i - 1) * (dot + gap), strip.top() + pad, dot, dot)));
    }
    double right = width() - 4;
    // The licence is measured and drawn before the name because it takes its full width first; the
    // name is then elided into what remains up to right.
    if (scheme_.license) {
        const QFont small = captionFont(font(), 0.8);
        const QString text = QString::fromStdString(*scheme_.license);
        const double w = QFontMetricsF(small).horizontalAdvance(text);
        p.setFont(small);
        p.setPen(faded(palette(), 0.45));
        p.drawText(place(QRectF(right - w, 0, w, height())), leading, text);
        right -= w + spacing;
    }
    const double left = strip.right() + spacing;
    p.setFont(font());
    p.setPen(TavrinDesign::primaryForeground(palette()));
    // A long licence in a narrow row can push right below left; the width is held at 0 so that
    // elidedText gets no negative number.
    const QString name = fontMetrics().elidedText(QString::fromStdString(scheme_.name), Qt::ElideRight,
                                                  static_cast<int>(std::max(0.0, right - left)));
    p.drawText(place(QRectF(left, 0, right - left, height())), static_cast<int>(leading) | TavrinDesign::ownTextDirection(name),
               name);
}

// ---- sample ----

SchemeSample::SchemeSample(TerminalScheme scheme, QWidget* parent) : QWidget(parent), scheme_(std::move(scheme)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Builds plain data with no painting. The foreground, the selection colour and palette entries 1
// to 6, 8 and 9 all appear here. Adding or removing a line means changing the 8 and 7 in
// sizeHint() as well.
std::vector<std::vector<SchemeSample::Piece>> SchemeSample::lines(const TerminalScheme& s) {
    const QColor fg = schemeColor(s.foreground);
    auto at = [&s](std::size_t n) { return ansi(s, n); };
    const std::vector<Piece> prompt = {{QStringLiteral("oskel@mac "), at(2), {}}, {QStringLiteral("~/projects"), at(4), {}}};
    std::vector<std::vector<Piece>> out;
    out.push_back(prompt);
    out.back().push_back({QStringLiteral(" % ls"), fg, {}});
    out.push_back({{QStringLiteral("README.md  "), fg, {}},
                   {QStringLiteral("src/  "), at(4), {}},
                   {QStringLiteral("build.sh  "), at(2), {}},
                   {QStringLiteral("link@"), at(6), {}}});
    out.push_back(prompt);
    out.back().push_back({QStringLiteral(" % git status"), fg, {}});
    out.push_back({{QStringLiteral("  modified:   src/MainWindow.cpp"), at(1), {}}});
    out.push_back({{QStringLiteral("  new file:   src/Theme.cpp"), at(2), {}}});
    out.push_back({{QStringLiteral("warning: "), at(3), {}},
                   {QStringLiteral("2 issues  "), fg, {}},
                   {QStringLiteral("error: "), at(9), {}},
                   {QStringLiteral("build failed"), fg, {}}});
    // The one piece with a background: paintEvent() fills behind a piece only when this colour is
    // valid.
    out.push_back({{QStringLiteral("selected"), fg, schemeColor(s.selection)},
                   {QStringLiteral(" text  "), fg, {}},
                   {QStringLiteral("magenta "), at(5), {}},
                   {QStringLiteral("dim"), at(8), {}}});
    // Has to stay the last line, since paintEvent() puts the cursor after whatever line ends the
    // list.
    out.push_back({{QStringLiteral("% "), fg, {}}});
    return out;
}

// Hides QWidget::font() inside this class, so measuring and painting both use the system's fixed
// font at 12 points whatever font the widget was given.
QFont SchemeSample::font() const {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(12);
    return f;
}

QSize SchemeSample::sizeHint() const {
    const QFontMetricsF m(font());
    // The 24 is the left margin of 12 on both sides. The height is 8 lines, the 7 gaps of 2
    // between them, and the top margin of 10 twice.
    return {static_cast<int>(m.horizontalAdvance(QString(40, QChar('M')))) + 24,
            static_cast<int>(8 * m.height() + 7 * 2 + 20)};
}

// A width of 0 lets a narrow layout shrink the card; long lines are then clipped at the right edge
// and do not wrap.
QSize SchemeSample::minimumSizeHint() const { return {0, sizeHint().height()}; }

void SchemeSample::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bg = schemeColor(scheme_.background);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(blendColor(bg, schemeColor(scheme_.foreground), 0.2), 1));
    p.setBrush(bg);
    p.drawRoundedRect(card, 8, 8);
    const QFont f = font();
    const QFontMetricsF m(f);
    p.setFont(f);
    double y = 10;
    const auto all = lines(scheme_);
    for (std::size_t i = 0; i < all.size(); ++i) {
        double x = 12;
        for (const Piece& piece : all[i]) {
            const double w = m.horizontalAdvance(piece.text);
            if (piece.background.isValid()) p.fillRect(QRectF(x, y, w, m.height()), piece.background);
            p.setPen(piece.colour);
            // drawText with a point takes the baseline, while y is the line's top, hence the added
            // ascent. The background fill above uses the top directly.
            p.drawText(QPointF(x, y + m.ascent()), piece.text);
            x += w;
        }
        // By now x stands after the last piece, so the 8 by 15 block lands where the next
        // character would go, centred in the line's height.
        if (i + 1 == all.size()) p.fillRect(QRectF(x, y + (m.height() - 15) / 2, 8, 15), schemeColor(scheme_.cursor));
        y += m.height() + 2;
    }
}

// ---- credit ----

QString SchemeCredit::caption(const TerminalScheme& s) {
    // A licence wins over the built-in check, so a built-in scheme that carries one shows its
    // licence. Without one, built-in is decided by name alone: an imported scheme bearing a
    // built-in's name gets the built-in caption.
    if (s.license) return QStringLiteral("Лицензия: ") + QString::fromStdString(*s.license);
    for (const TerminalScheme& b : TerminalProfiles::builtIn())
        if (b.name == s.name) return QStringLiteral("Встроенная схема Tavrin Kelvane");
    return QStringLiteral("Импортированная схема");
}

std::optional<QString> SchemeCredit::link(const TerminalScheme& s) {
    // A source without a licence gives no link, even when the URL itself is good.
    if (!s.license || !s.source) return std::nullopt;
    // The source is text from the scheme, and the label opens it in the browser. Strict parsing
    // refuses malformed text instead of repairing it, and other schemes such as file or http, or a
    // missing host, yield no link.
    const QUrl url(QString::fromStdString(*s.source), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) return std::nullopt;
    return QString::fromStdString(*s.source);
}

SchemeCredit::SchemeCredit(TerminalScheme scheme, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* first = new QLabel(caption(scheme), this);
    first->setFont(captionFont(font(), 0.85));
    if (!scheme.license) {
        QPalette pal = first->palette();
        pal.setColor(QPalette::WindowText, TavrinDesign::secondaryForeground(palette()));
        first->setPalette(pal);
    }
    column->addWidget(first);
    if (std::optional<QString> url = link(scheme)) {
        source_ = *url;
        link_ = new QLabel(this);
        link_->setFont(first->font());
        link_->setOpenExternalLinks(true);
        link_->setTextFormat(Qt::RichText);
        link_->setToolTip(source_);
        link_->setMinimumWidth(40);
        // Ignored drops the label's width hint, so a long URL cannot widen the column; elide()
        // fits the text to the width it gets.
        link_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(link_);
        elide();
    }
}

void SchemeCredit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void SchemeCredit::elide() {
    // Resize events also reach a credit without a link, where link_ stays null.
    if (!link_) return;
    const QString shown = QFontMetrics(link_->font()).elidedText(source_, Qt::ElideMiddle, std::max(40, width()));
    // The URL is shortened before it is escaped, so no HTML entity is cut in half, and the href
    // keeps the whole address. Both values go into a single arg() call: with chained calls, a "%2"
    // inside a URL, as in "%20", would be taken for the second placeholder.
    link_->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(source_.toHtmlEscaped(), shown.toHtmlEscaped()));
}
