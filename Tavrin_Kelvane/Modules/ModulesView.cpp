/*
 * Draws the module rows, the update banner and the sidebar footer from the ModulesModel handed to
 * them by reference, which must outlive them. Each widget reads the model's states while it
 * redraws, and its buttons mostly call back into the model. The model's changed signal makes each
 * widget drop its rows or lines and build them anew, so nothing kept inside a row survives a
 * change. Showing the view or the footer also refreshes the model.
 */
#include "Tavrin_Kelvane/Modules/ModulesView.hpp"

#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Suggestions/AppIcon.hpp"
#include "Tavrin_Kelvane/Updates/UpdateLinks.hpp"
#include "Tavrin_Kelvane/Windows/HowItWorks.hpp"
#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shared by the notice, its symbol and a row's failure text.
const QColor orange(0xc2, 0x5e, 0x00);

QString plain(const std::string& text) { return QString::fromStdString(text); }

// The module symbols the settings symbols do not draw, as outlines inside `box`.
QPainterPath moduleSymbol(const std::string& id, const QRectF& box) {
    QPainterPath path;
    // With odd-even filling a shape inside another is a hole, and a shape inside that hole is
    // solid again. The drawings below rest on this: a shape laid over a solid part would cut it
    // out.
    path.setFillRule(Qt::OddEvenFill);
    // The stroke grows with the box but is at least 1.5: a box 26 wide gives about 1.86, one 14
    // wide gives 1.5.
    const double w = box.width(), h = box.height(), line = std::max(1.5, w / 14);
    const QRectF frame(box.left(), box.top() + h * 0.15, w, h * 0.7);
    // Two nested rounded rectangles leave a ring one stroke thick. The inner radius shrinks by the
    // stroke and stops at 0: a radius of 1.4 with a stroke of 1.5 would otherwise be negative.
    const auto outline = [&](const QRectF& r, double radius) {
        path.addRoundedRect(r, radius, radius);
        path.addRoundedRect(r.adjusted(line, line, -line, -line), std::max(0.0, radius - line), std::max(0.0, radius - line));
    };
    // An id without a branch here leaves the path empty, so nothing is painted for it.
    if (id == "bar") return SettingsSymbols::path("menubar.rectangle", box);
    if (id == "dock") {
        outline(frame, w / 10);
        // Lies in the ring's hole and is therefore solid. Its lower edge stays 0.04 of the height
        // above the ring's inner edge, about 1 in a box 26 high.
        path.addRoundedRect(QRectF(frame.left() + w * 0.2, frame.bottom() - line - h * 0.14, w * 0.6, h * 0.1), 1, 1);
    } else if (id == "notch") {
        outline(frame, w / 10);
        // Two strokes in from the outer edge leaves one stroke of space beside the ring.
        const double gap = 2 * line;
        path.addRoundedRect(QRectF(frame.left() + gap, frame.top() + gap, frame.width() - 2 * gap, frame.height() / 3 - line),
                            line / 2, line / 2);
    } else if (id == "day") {
        const QRectF sheet(box.left() + w * 0.05, box.top() + h * 0.1, w * 0.9, h * 0.85);
        outline(sheet, w / 10);
        path.addRect(QRectF(sheet.left() + line, sheet.top() + line, sheet.width() - 2 * line, h * 0.14));
        // Three columns by two rows: i % 3 picks the column and the integer i / 3 the row. For i =
        // 4 that is column 1, row 1, so the centre lies at 0.5 of the sheet's width and 0.72 of
        // its height.
        for (int i = 0; i < 6; ++i) {
            const double x = sheet.left() + sheet.width() * (0.2 + 0.3 * (i % 3));
            const double y = sheet.top() + sheet.height() * (0.5 + 0.22 * (i / 3));
            path.addRect(QRectF(x - w * 0.05, y - h * 0.05, w * 0.1, h * 0.1));
        }
    } else if (id == "info") {
        path.addEllipse(box);
        path.addEllipse(box.adjusted(line, line, -line, -line));
        QPainterPath mark;
        mark.addRect(QRectF(box.center().x() - line / 2, box.top() + h * 0.42, line, h * 0.33));
        mark.addEllipse(QPointF(box.center().x(), box.top() + h * 0.28), line * 0.7, line * 0.7);
        // Joins the filled areas, so the stem and the dot are added as solid parts of the same
        // path.
        path = path.united(mark);
    }
    return path;
}

// A symbol drawn in the secondary text colour (or a colour of its own), centred.
class ModuleSymbol : public QWidget {
public:
    // Without a colour the ink is looked up at each paint, so the symbol follows a change of
    // palette.
    ModuleSymbol(std::string id, int side, std::optional<QColor> color, QWidget* parent)
        : QWidget(parent), id_(std::move(id)), color_(color) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = color_.value_or(palette().color(QPalette::WindowText));
        // Only the palette's ink is thinned; a given colour is painted as it is.
        if (!color_) ink.setAlphaF(0.55);
        // A 36 pixel symbol draws in a box of 26, which leaves air around it in the icon's place;
        // a 14 pixel one needs its whole area.
        const double inset = width() > 20 ? 5 : 0;
        painter.fillPath(moduleSymbol(id_, QRectF(rect()).adjusted(inset, inset, -inset, -inset)), ink);
    }

private:
    std::string id_;
    std::optional<QColor> color_;
};

// Every id besides the three tested gets the last text, so a new module needs a branch of its own
// here.
QString description(const std::string& id) {
    if (id == "bar")
        return QStringLiteral("Скрывает значки в строке меню: разделы «Видны», «Скрыты» и «Всегда скрыты», панель скрытых "
                              "значков, наборы, условия, цвет строки меню.");
    if (id == "dock")
        return QStringLiteral("Превью окон над панелью задач, переключатель окон по Alt+Tab, раскладки и прилипание окон, номера на панели задач.");
    if (id == "notch")
        return QStringLiteral("Панель у выреза экрана: какая сессия ИИ ждёт вас, сколько осталось в подписках, очередь задач.");
    return QStringLiteral("Дата в строке меню: месяц, события и напоминания дня, быстро добавить напоминание или событие.");
}

// There is no default case, so a compiler can warn when a step is added without a text; a value
// outside the enumeration gives an empty string.
QString stepText(SelfUpdate::Step step) {
    switch (step) {
    case SelfUpdate::Step::downloading: return QStringLiteral("Загружаю…");
    case SelfUpdate::Step::verifying: return QStringLiteral("Проверяю подпись…");
    case SelfUpdate::Step::ready: return QStringLiteral("Устанавливаю…");
    }
    return {};
}

// The format is set explicitly because a QLabel otherwise guesses it, and a name, version or
// failure text containing tags would be rendered as markup.
QLabel* plainLabel(const QString& text, TavrinDesign::TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TavrinDesign::fontOfStyle(label->font(), style));
    return label;
}

// Does the same for a label made by paneNote, setting the format after that call so that it holds.
QLabel* secondary(const QString& text, TavrinDesign::TextStyle style, QWidget* parent) {
    QLabel* label = paneNote(text, parent, style);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Edits a copy of the label's palette, so the other colour roles stay as they were.
void paintOrange(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, orange);
    label->setPalette(p);
}

// A plain QFrame line is drawn in the WindowText colour, so fading that role to 0.15 gives a faint
// rule that suits light and dark palettes.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette p = line->palette();
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(0.15);
    p.setColor(QPalette::WindowText, c);
    line->setPalette(p);
    return line;
}

}  // namespace

// Builds the fixed top part once; only the rows are rebuilt later. `width` is the class's constant
// 520 here, which hides QWidget::width().
ModulesView::ModulesView(ModulesModel& model, QWidget* parent, bool checkOnShow)
    : QWidget(parent), model_(model), checkOnShow_(checkOnShow) {
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(paneNote(QStringLiteral("Отдельные программы, по желанию часть Tavrin Kelvane."), this), 1);
    header->addWidget(new HowItWorks(
        QStringLiteral("Подключённая программа запускается вместе с Kelvane и открывается из окна Tavrin Kelvane "
                       "(боковая панель, «Дополнения») или Ctrl+K, своего значка в строке меню у неё нет. Без "
                       "подключения программы работают сами по себе."),
        this), 0, Qt::AlignTop);
    layout->addLayout(header);
    auto* noticeLine = new QHBoxLayout;
    noticeLine->setSpacing(6);
    auto* info = new ModuleSymbol("info", 14, orange, this);
    notice_ = new QLabel(QStringLiteral("Строка меню и панель задач и окна теперь отдельные программы. Установите нужную: "
                                        "ваши настройки перейдут в неё."),
                         this);
    notice_->setWordWrap(true);
    notice_->setFont(TavrinDesign::fontOfStyle(notice_->font(), TavrinDesign::TextStyle::callout));
    paintOrange(notice_);
    noticeLine->addWidget(info, 0, Qt::AlignTop);
    noticeLine->addWidget(notice_, 1);
    layout->addLayout(noticeLine);
    // The label carries its symbol along as a property, so redraw can show and hide the two
    // together without a further member.
    notice_->setProperty("symbol", QVariant::fromValue<QObject*>(info));
    rows_ = new QVBoxLayout;
    rows_->setSpacing(14);
    layout->addLayout(rows_);
    connect(&model_, &ModulesModel::changed, this, &ModulesView::redraw);
    // Must come last: redraw uses notice_, rows_ and the view's layout.
    redraw();
}

// Refreshes first, so the rows reflect what is installed and running now, and asks for newer
// releases only if the view was made to do so.
void ModulesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.refresh();
    if (checkOnShow_) model_.checkUpdates();
}

// Builds one module's row from a single snapshot of its state. The handlers capture `app` by value
// because they run long after this call has returned.
QWidget* ModulesView::row(const ModuleApp& app) {
    const ModulesModel::State state = model_.state(app);
    auto* row = new QWidget(this);
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    // The installed copy's own icon, else the module's symbol.
    const std::optional<std::string> copy = state.installed ? model_.installedPath(app) : std::nullopt;
    // Stays empty when nothing is installed, when the copy has no known path or when no icon is
    // found for it; each case falls back to the drawn symbol.
    const std::optional<QIcon> own = copy ? releaseIcon(*copy, app.product.fileName) : std::nullopt;
    if (own) {
        auto* icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("copyIcon"));
        icon->setFixedSize(36, 36);
        // The size is in logical pixels and the ratio adds the detail: at a ratio of 2 up to 72 by
        // 72 real pixels are used, which keeps the icon sharp.
        icon->setPixmap(own->pixmap(QSize(36, 36), row->devicePixelRatioF()));
        top->addWidget(icon, 0, Qt::AlignTop);
    } else {
        top->addWidget(new ModuleSymbol(app.id, 36, std::nullopt, row), 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(plainLabel(plain(app.name()), TavrinDesign::TextStyle::headline, row));
    if (state.installed) {
        title->addWidget(secondary(plain(*state.installed), TavrinDesign::TextStyle::caption, row));
        title->addWidget(secondary(state.running ? QStringLiteral("работает") : QStringLiteral("не запущена"),
                                   TavrinDesign::TextStyle::caption, row));
    }
    title->addStretch(1);
    texts->addLayout(title);
    texts->addWidget(secondary(description(app.id), TavrinDesign::TextStyle::callout, row));
    top->addLayout(texts, 1);
    lines->addLayout(top);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The step comes before the installed test, since an update runs with a copy already in place.
    // While it runs, the row offers no button, so no second install, update or disconnect can be
    // started from it.
    if (state.step) {
        auto* busy = new QProgressBar(row);
        // A range of 0 to 0 makes Qt show a busy animation; the state holds a step but no
        // percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(48, 8);
        actions->addWidget(busy);
        QLabel* step = plainLabel(stepText(*state.step), TavrinDesign::TextStyle::callout, row);
        // stepLine finds the label by this name.
        step->setObjectName(QStringLiteral("step"));
        actions->addWidget(step);
        actions->addStretch(1);
    } else if (!state.installed) {
        auto* install = new QPushButton(QStringLiteral("Установить и подключить"), row);
        // Prominent, but not the default: Return never starts an install.
        install->setAutoDefault(false);
        TavrinDesign::makeProminent(*install);
        connect(install, &QPushButton::clicked, this, [this, app] { model_.install(app); });
        actions->addWidget(install);
        actions->addStretch(1);
        // Without an update site a module has no page to open.
        if (!app.page.empty()) {
            auto* page = new LinkButton(QStringLiteral("Страница программы"), row);
            // The row is the context object, so the connection ends with it; the link is copied
            // since the handler needs nothing else.
            connect(page, &QPushButton::clicked, row, [link = app.page] { UpdateLinks::open(link); });
            actions->addWidget(page);
        }
    } else {
        // This local name hides QObject::connect for the rest of the branch, which is why the
        // calls below spell out the class.
        auto* connect = new CheckRow(QStringLiteral("Подключить к Tavrin Kelvane"),
                                     [this, app](bool on) { model_.setConnected(app, on); }, row);
        connect->setChecked(state.connected);
        connect->label()->setWordWrap(false);
        actions->addWidget(connect);
        actions->addStretch(1);
        if (state.available) {
            auto* update = new QPushButton(QStringLiteral("Обновить до ") + plain(state.available->version), row);
            QObject::connect(update, &QPushButton::clicked, this, [this, app] { model_.update(app); });
            actions->addWidget(update);
        }
        // Only the caption differs between modules; either one opens the program with quiet off.
        auto* open = new QPushButton(app.id == "day" ? QStringLiteral("Открыть") : QStringLiteral("Настройки…"), row);
        QObject::connect(open, &QPushButton::clicked, this, [this, app] { model_.open(app, false); });
        actions->addWidget(open);
    }
    lines->addLayout(actions);
    // Stands outside the branches above, so a failure shows whether or not a copy is installed: a
    // failed install keeps its install button, a failed update its row of actions.
    if (state.error) {
        QLabel* error = plainLabel(plain(*state.error), TavrinDesign::TextStyle::callout, row);
        error->setObjectName(QStringLiteral("error"));
        error->setWordWrap(true);
        // Tool tips have no plain-text switch, so the detail is escaped: <b> becomes &lt;b&gt; and
        // is not taken for a tag. Without a detail the tool tip is empty and does not appear.
        error->setToolTip(plain(state.errorDetail.value_or("")).toHtmlEscaped());
        paintOrange(error);
        lines->addWidget(error);
    }
    return row;
}

// Rebuilds all rows from the model. Pointers returned earlier by stepLine, errorLine, button or
// toggle must not be kept across this call.
void ModulesView::redraw() {
    notice_->setVisible(model_.notice());
    // ModuleSymbol declares no Q_OBJECT, so the cast goes to QWidget, which is enough to show or
    // hide it.
    if (auto* symbol = qobject_cast<QWidget*>(notice_->property("symbol").value<QObject*>()))
        symbol->setVisible(model_.notice());
    // takeAt hands the layout item over to the caller but not the widget in it, so the two are
    // released separately.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deletion waits for the event loop because the change may come from a click on a
            // button in this very row, whose handler is still running. Hiding first keeps the old
            // row from being seen until then.
            w->deleteLater();
        }
        delete item;
    }
    // The map still points at the rows just given up for deletion.
    shown_.clear();
    bool first = true;
    for (const ModuleApp& app : model_.catalogue()) {
        // An unreleased module cannot be offered for install, but a copy that is already there
        // still gets its row.
        if (ModuleApp::unreleased().contains(app.id) && !model_.state(app).installed) continue;
        // Dividers go only between rows: three shown modules get two, and a skipped one leaves
        // none behind.
        if (!first) rows_->addWidget(divider(this));
        first = false;
        QWidget* made = row(app);
        shown_[app.id] = made;
        rows_->addWidget(made);
    }
    // 520 wide, or as wide as a larger text's rows need.
    setFixedWidth(std::max(width, layout()->totalMinimumSize().width()));
}

// Null when the module has no row, and also when its row shows no running step.
QLabel* ModulesView::stepLine(const std::string& id) const {
    const auto found = shown_.find(id);
    return found == shown_.end() ? nullptr : found->second->findChild<QLabel*>(QStringLiteral("step"));
}

QLabel* ModulesView::errorLine(const std::string& id) const {
    const auto found = shown_.find(id);
    return found == shown_.end() ? nullptr : found->second->findChild<QLabel*>(QStringLiteral("error"));
}

// Compares the whole caption, so an update button is found only with its version in the title. The
// first match wins; link buttons are searched too.
QPushButton* ModulesView::button(const std::string& id, const QString& title) const {
    const auto found = shown_.find(id);
    if (found == shown_.end()) return nullptr;
    for (QPushButton* b : found->second->findChildren<QPushButton*>())
        if (b->text() == title) return b;
    return nullptr;
}

// Null as well while a step runs or nothing is installed, since only the installed branch makes a
// check row.
CheckRow* ModulesView::toggle(const std::string& id) const {
    const auto found = shown_.find(id);
    return found == shown_.end() ? nullptr : found->second->findChild<CheckRow*>();
}

// Draws at once, so the banner starts out hidden when there is nothing to update.
ModuleUpdateBanner::ModuleUpdateBanner(ModulesModel& model, std::function<void()> open, QWidget* parent)
    : QWidget(parent), model_(model), open_(std::move(open)) {
    lines_ = new QVBoxLayout(this);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(4);
    connect(&model_, &ModulesModel::changed, this, &ModuleUpdateBanner::redraw);
    redraw();
}

// Clears the lines as ModulesView::redraw does, with the widgets deleted later, then hides the
// whole banner if no module has a newer release.
void ModuleUpdateBanner::redraw() {
    while (QLayoutItem* item = lines_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const std::vector<ModuleApp> updatable = model_.updatable();
    setVisible(!updatable.empty());
    for (const ModuleApp& app : updatable) {
        const ModulesModel::State state = model_.state(app);
        // The state is read apart from the list, so the version is checked again before it is
        // dereferenced.
        if (!state.available) continue;
        auto* line = new QWidget(this);
        auto* items = new QHBoxLayout(line);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(6);
        auto* symbol = new SettingsSymbols::SymbolView("arrow.down.circle.fill", Tint::primary, 14, line);
        symbol->useAccent();
        items->addWidget(symbol);
        items->addWidget(plainLabel(QStringLiteral("Доступна ") + plain(app.name()) + QStringLiteral(" ") +
                                        plain(state.available->version),
                                    TavrinDesign::TextStyle::caption, line));
        items->addStretch(1);
        auto* open = new QPushButton(QStringLiteral("Открыть…"), line);
        open->setFont(TavrinDesign::fontOfStyle(open->font(), TavrinDesign::TextStyle::caption));
        // Opens the pane and starts no update itself; the callback may be empty, and the click
        // then does nothing.
        connect(open, &QPushButton::clicked, this, [this] {
            if (open_) open_();
        });
        items->addWidget(open);
        lines_->addWidget(line);
    }
}

ModulesFooter::ModulesFooter(ModulesModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    lines_ = new QVBoxLayout(this);
    lines_->setContentsMargins(16, 10, 16, 10);
    lines_->setSpacing(4);
    connect(&model_, &ModulesModel::changed, this, &ModulesFooter::redraw);
    redraw();
}

void ModulesFooter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.refresh();
}

// After a redraw the old buttons remain children until the event loop deletes them; they were
// hidden, which is how they are told apart here. isHidden() is asked instead of isVisible() so
// that the result does not depend on the window being shown.
QList<QPushButton*> ModulesFooter::buttons() const {
    QList<QPushButton*> shown;
    for (QPushButton* button : findChildren<QPushButton*>())
        if (!button->isHidden()) shown << button;
    return shown;
}

void ModulesFooter::redraw() {
    while (QLayoutItem* item = lines_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const std::vector<ModuleApp> connected = model_.connectedApps();
    // Hidden, the footer still hears the model: it shows again once a module connects.
    setMaximumHeight(connected.empty() ? 0 : QWIDGETSIZE_MAX);
    if (connected.empty()) return;
    lines_->addWidget(secondary(QStringLiteral("Дополнения"), TavrinDesign::TextStyle::caption, this));
    for (const ModuleApp& app : connected) {
        auto* open = new LinkButton(plain(app.name()) + QStringLiteral(" ↗"), this);
        connect(open, &QPushButton::clicked, this, [this, app] { model_.open(app, false); });
        lines_->addWidget(open, 0, Qt::AlignLeading);
    }
}
