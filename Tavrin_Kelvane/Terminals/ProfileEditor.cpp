/*
 * Builds the form for one terminal profile and keeps a working copy, profile_, that the controls
 * read when built and write when the user acts. An edit handler sets its field in that copy and
 * calls changed(), which hands the whole copy to the store. In the other direction storeChanged()
 * takes over only the two scheme names. The scheme rows and the trigger rows are thrown away and
 * rebuilt from profile_ when their number or content changes, so a handler that belongs to such a
 * row queues the rebuild instead of running it.
 */
#include "Tavrin_Kelvane/Terminals/ProfileEditor.hpp"

#include "Platform/Random.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Terminals/SchemePreview.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>

using Slot = TerminalProfiles::Slot;

namespace {

// Kept ascending: withValue sorts only when it adds a value, so an entry out of order here would
// be shown out of order.
const std::vector<std::int64_t> sizes = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 24, 28, 32, 36};
const std::vector<std::int64_t> scrollbacks = {1000, 5000, 10000, 20000, 50000, 100000, 200000};

// Takes the list by value, so the shared constants stay as they are. A scrollback of 7000 lands
// between 5000 and 10000; a value already listed adds no second row. Nothing is clamped, so an
// unusual stored value still gets a row of its own.
std::vector<std::int64_t> withValue(std::vector<std::int64_t> rows, std::int64_t value) {
    if (std::ranges::find(rows, value) == rows.end()) {
        rows.push_back(value);
        std::ranges::sort(rows);
    }
    return rows;
}

// A row of the form: its label, then the control taking the rest.
QWidget* row(const QString& label, QWidget* control, QWidget* parent) {
    // The row owns its label and, through setParent below, the control, so deleting the row
    // deletes both. fillSchemes relies on that when it clears its rows. Callers may therefore
    // create the control without a parent.
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    auto* l = new QLabel(label, w);
    l->setMinimumWidth(150);
    l->setWordWrap(true);
    h->addWidget(l);
    h->addStretch(1);
    control->setParent(w);
    h->addWidget(control);
    return w;
}

// The font size and the colour are computed once, from the palette the parent has at this moment;
// nothing here follows a later palette change.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, TavrinDesign::secondaryForeground(parent->palette()));
    l->setPalette(p);
    return l;
}

// The up-and-down chevrons on a faint circle that say the row opens a chooser.
class Chevrons : public QWidget {
public:
    explicit Chevrons(QWidget* parent) : QWidget(parent) {
        setFixedSize(18, 18);
        // The mark lies on top of a button, so mouse events have to pass through it for the click
        // to reach that button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = TavrinDesign::primaryForeground(palette());
        fill.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        p.setPen(QPen(TavrinDesign::primaryForeground(palette()), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Both strokes mirror each other about y = 9, the middle of the 18-pixel square: the upper
        // one peaks at 4.5, the lower one at 13.5.
        p.drawPolyline(QPolygonF({{6, 7.5}, {9, 4.5}, {12, 7.5}}));
        p.drawPolyline(QPolygonF({{6, 10.5}, {9, 13.5}, {12, 10.5}}));
    }
};

// A value that no row carries gives index -1, which leaves the box without a current row. The
// pickers react to activated, which Qt emits only for a choice by the user, so selecting from code
// never writes to the profile.
void select(QComboBox& box, const QVariant& value) { box.setCurrentIndex(box.findData(value)); }

}  // namespace

// A fractional size is listed under its rounded value, halves going away from zero: 12.5 is shown
// as 13. A size such as 19 is put between 18 and 20.
std::vector<std::int64_t> ProfileEditor::sizeRows(double fontSize) {
    return withValue(sizes, static_cast<std::int64_t>(std::round(fontSize)));
}

std::vector<std::int64_t> ProfileEditor::scrollbackRows(std::int64_t lines) { return withValue(scrollbacks, lines); }

// Rounding absorbs the floating-point remainder: 1.1 * 100 is slightly above 110 and still gives
// 110.
std::int64_t ProfileEditor::spacingPercent(std::optional<double> lineSpacing) {
    return lineSpacing ? static_cast<std::int64_t>(std::round(*lineSpacing * 100)) : 110;
}

// The fixed rows run from 100 to 160 in steps of 5. A stored 1.23 adds 123 between 120 and 125,
// and a profile without a spacing uses the 110 that is already there.
std::vector<std::int64_t> ProfileEditor::spacingRows(std::optional<double> lineSpacing) {
    std::vector<std::int64_t> rows;
    for (std::int64_t v = 100; v <= 160; v += 5) rows.push_back(v);
    return withValue(rows, spacingPercent(lineSpacing));
}

// The no-break space keeps the number and the locale's percent sign on one line.
QString ProfileEditor::percentText(std::int64_t percent) {
    return QLocale().toString(static_cast<qlonglong>(percent)) + QChar(0x00A0) + QLocale().percent();
}

// The list is built on the first call and reused by later editors, so a font installed while the
// program runs is not picked up. The font database needs the Qt GUI application to exist by then.
const std::vector<QString>& ProfileEditor::monospacedFamilies() {
    static const std::vector<QString> families = [] {
        std::vector<QString> out;
        for (const QString& family : QFontDatabase::families())
            if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) out.push_back(family);
        return out;
    }();
    return families;
}

// Each control gets its starting value from profile_. The handlers capture this and are connected
// with the editor as context, so Qt drops the connections when the editor is destroyed. The store
// is held by reference and must outlive the editor.
ProfileEditor::ProfileEditor(TerminalProfiles& store, TerminalProfile profile, OpenBrowser openBrowser, QWidget* parent)
    : QWidget(parent), store_(store), profile_(std::move(profile)), openBrowser_(std::move(openBrowser)) {
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);

    // Профиль
    auto* named = new SettingsGroup(QStringLiteral("Профиль"), this);
    name_ = new QLineEdit(QString::fromStdString(profile_.name));
    name_->setMinimumWidth(240);
    named->add(row(QStringLiteral("Название"), name_, named));
    // textEdited reports typing by the user, not setText, so filling a field from code would not
    // count as an edit. The other text fields rely on the same signal.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        profile_.name = text.toStdString();
        changed();
    });
    form->addWidget(named);

    // Текст
    auto* text = new SettingsGroup(QStringLiteral("Текст"), this);
    font_ = new QComboBox;
    font_->addItem(QStringLiteral("Системный моноширинный"), QString());
    for (const QString& family : monospacedFamilies()) font_->addItem(family, family);
    // Unlike the number pickers, a missing value is not added here: a stored family that is not
    // installed leaves the picker blank, and profile_ keeps its name until the user picks another
    // row.
    select(*font_, QString::fromStdString(profile_.fontName));
    text->add(row(QStringLiteral("Шрифт"), font_, text));
    connect(font_, &QComboBox::activated, this, [this](int i) {
        profile_.fontName = font_->itemData(i).toString().toStdString();
        changed();
    });
    size_ = new QComboBox;
    for (std::int64_t v : sizeRows(profile_.fontSize)) size_->addItem(QString::number(v), QVariant::fromValue<qlonglong>(v));
    // The value is rounded the same way as in sizeRows, and wrapped in the same qlonglong variant
    // as the row data, so the search finds the row. A stored 12.5 stays 12.5 in the profile until
    // a size is picked.
    select(*size_, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(std::round(profile_.fontSize))));
    text->add(row(QStringLiteral("Размер"), size_, text));
    connect(size_, &QComboBox::activated, this, [this](int i) {
        profile_.fontSize = static_cast<double>(size_->itemData(i).toLongLong());
        changed();
    });
    spacing_ = new QComboBox;
    for (std::int64_t v : spacingRows(profile_.lineSpacing)) spacing_->addItem(percentText(v), QVariant::fromValue<qlonglong>(v));
    // A profile without a line spacing shows 110 here but stays without one; only a pick stores a
    // number.
    select(*spacing_, QVariant::fromValue<qlonglong>(spacingPercent(profile_.lineSpacing)));
    text->add(row(QStringLiteral("Интервал между строками"), spacing_, text));
    connect(spacing_, &QComboBox::activated, this, [this](int i) {
        // The inverse of spacingPercent: the 115 row stores 1.15, which reads back as 115.
        profile_.lineSpacing = static_cast<double>(spacing_->itemData(i).toLongLong()) / 100.0;
        changed();
    });
    form->addWidget(text);

    // Цвета
    auto* colours = new SettingsGroup(QStringLiteral("Цвета"), this);
    // The scheme rows get a container and layout of their own, so that fillSchemes can empty and
    // refill them without touching the rest of the group. It needs schemeRows_ to be set first.
    auto* schemes = new QWidget(colours);
    schemeRows_ = new QVBoxLayout(schemes);
    schemeRows_->setContentsMargins(0, 0, 0, 0);
    colours->add(schemes);
    form->addWidget(colours);
    fillSchemes();

    // Курсор
    auto* cursor = new SettingsGroup(QStringLiteral("Курсор"), this);
    cursor_ = new QComboBox;
    cursor_->addItem(QStringLiteral("Блок"), QStringLiteral("block"));
    cursor_->addItem(QStringLiteral("Подчёркивание"), QStringLiteral("underline"));
    cursor_->addItem(QStringLiteral("Черта"), QStringLiteral("bar"));
    select(*cursor_, QString::fromStdString(profile_.cursor));
    cursor->add(row(QStringLiteral("Форма"), cursor_, cursor));
    connect(cursor_, &QComboBox::activated, this, [this](int i) {
        profile_.cursor = cursor_->itemData(i).toString().toStdString();
        changed();
    });
    auto* blink = new CheckRow(QStringLiteral("Мигает"), [this](bool on) {
        profile_.cursorBlink = on;
        changed();
    }, cursor);
    blink->setChecked(profile_.cursorBlink);
    cursor->add(blink);
    form->addWidget(cursor);

    // Клавиши и прокрутка
    auto* keys = new SettingsGroup(QStringLiteral("Клавиши и прокрутка"), this);
    auto* meta = new CheckRow(QStringLiteral("Alt работает как Meta"), [this](bool on) {
        profile_.optionAsMeta = on;
        changed();
    }, keys);
    meta->setChecked(profile_.optionAsMeta);
    keys->add(meta);
    keys->add(caption(QStringLiteral("Alt с буквой посылает Esc и букву: сочетания Emacs и readline (Alt+B, Alt+F)."), keys));
    scrollback_ = new QComboBox;
    for (std::int64_t v : scrollbackRows(profile_.scrollbackLines))
        scrollback_->addItem(QLocale().toString(static_cast<qlonglong>(v)), QVariant::fromValue<qlonglong>(v));
    select(*scrollback_, QVariant::fromValue<qlonglong>(profile_.scrollbackLines));
    keys->add(row(QStringLiteral("Строк прокрутки"), scrollback_, keys));
    connect(scrollback_, &QComboBox::activated, this, [this](int i) {
        profile_.scrollbackLines = scrollback_->itemData(i).toLongLong();
        changed();
    });
    form->addWidget(keys);

    // Запуск
    auto* start = new SettingsGroup(QStringLiteral("Запуск"), this);
    directory_ = new QComboBox;
    directory_->addItem(QStringLiteral("Домашняя"), QStringLiteral("home"));
    directory_->addItem(QStringLiteral("Как в текущей панели"), QStringLiteral("reuse"));
    directory_->addItem(QStringLiteral("Эта папка"), QStringLiteral("path"));
    select(*directory_, QString::fromStdString(profile_.directory));
    start->add(row(QStringLiteral("Папка"), directory_, start));
    path_ = new QLineEdit(QString::fromStdString(profile_.directoryPath));
    path_->setPlaceholderText(QStringLiteral("~/Developer"));
    path_->setMinimumWidth(240);
    pathRow_ = row(QStringLiteral("Путь"), path_, start);
    // Only the row's visibility depends on the folder choice. The typed path stays in profile_
    // while the row is hidden and is there again when "path" is chosen. The handler below must
    // apply the same test.
    pathRow_->setVisible(profile_.directory == "path");
    start->add(pathRow_);
    connect(directory_, &QComboBox::activated, this, [this](int i) {
        profile_.directory = directory_->itemData(i).toString().toStdString();
        pathRow_->setVisible(profile_.directory == "path");
        changed();
    });
    connect(path_, &QLineEdit::textEdited, this, [this](const QString& t) {
        profile_.directoryPath = t.toStdString();
        changed();
    });
    auto* command = new QLineEdit(QString::fromStdString(profile_.command));
    command->setPlaceholderText(QStringLiteral("оболочка входа"));
    command->setMinimumWidth(240);
    start->add(row(QStringLiteral("Команда"), command, start));
    connect(command, &QLineEdit::textEdited, this, [this](const QString& t) {
        profile_.command = t.toStdString();
        changed();
    });
    form->addWidget(start);

    // Бейдж
    auto* badge = new SettingsGroup(QStringLiteral("Бейдж"), this);
    auto* badgeField = new QLineEdit(QString::fromStdString(profile_.badge));
    badgeField->setPlaceholderText(QStringLiteral("\\(session.path)"));
    badgeField->setMinimumWidth(240);
    badge->add(row(QStringLiteral("Текст"), badgeField, badge));
    connect(badgeField, &QLineEdit::textEdited, this, [this](const QString& t) {
        profile_.badge = t.toStdString();
        changed();
    });
    badge->add(caption(QStringLiteral("Крупная надпись в углу панели. Подстановки:") +
                           QStringLiteral(" \\(session.name), \\(session.path), \\(session.hostname), "
                                          "\\(session.username), \\(session.jobName), \\(session.id)."),
                       badge));
    form->addWidget(badge);

    // Триггеры
    auto* triggers = new SettingsGroup(QStringLiteral("Триггеры"), this);
    // A container that holds nothing but trigger rows, because fillTriggers deletes whatever it
    // finds in this layout. The add button and the caption sit outside it.
    triggers_ = new QWidget(triggers);
    new QVBoxLayout(triggers_);
    triggers_->layout()->setContentsMargins(0, 0, 0, 0);
    triggers->add(triggers_);
    addTrigger_ = new QPushButton(QStringLiteral("Добавить триггер"), triggers);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addTrigger_);
    addRow->addStretch(1);
    triggers->add(addRow);
    connect(addTrigger_, &QPushButton::clicked, this, [this] {
        // The new id is what the row's handlers search by. Adding to the vector can move its
        // elements, so the rows must not hold pointers into it.
        profile_.triggers.push_back({Random::uuid(), "error|failed", "notify", "", true});
        // The rebuild can run directly here: the button that sent the signal is not among the rows
        // being deleted.
        fillTriggers();
        changed();
    });
    triggers->add(caption(QStringLiteral("Каждая строка вывода сверяется с выражением; совпадение запускает действие "
                                         "(не чаще раза в секунду)."),
                          triggers));
    form->addWidget(triggers);
    fillTriggers();
}

// Sends the complete profile, not just the edited field. When saving fails the error goes to
// stderr and profile_ keeps the edit, so the next change offers it to the store again.
void ProfileEditor::changed() {
    try {
        store_.update(profile_);
    } catch (const DefaultsError& error) {
        std::cerr << "tavrin-kelvane: the terminal profile is not saved: " << error.what() << '\n';
    }
}

// Other fields of the store's copy are ignored: the form's own values win, and the changed() at
// the end writes them back together with the new schemes.
void ProfileEditor::storeChanged() {
    const auto& all = store_.profiles();
    const auto found = std::ranges::find_if(all, [this](const TerminalProfile& p) { return p.id == profile_.id; });
    // The profile is no longer in the store; the form stays as it is and writes nothing.
    if (found == all.end()) return;
    // This comparison also ends the echo of the form's own edits. A notice that follows changed()
    // finds equal names and returns, so there is no endless round of updates and no rebuild inside
    // the handler of a scheme row.
    if (found->scheme == profile_.scheme && found->lightScheme == profile_.lightScheme) return;
    // found points into the store's list, so both names are copied out before changed() writes to
    // the store.
    profile_.scheme = found->scheme;
    profile_.lightScheme = found->lightScheme;
    fillSchemes();
    changed();
}

// Makes the button without a parent; the caller puts it into a row, which then owns it. The slot
// is fixed when the button is made, so a change between one and two schemes needs new buttons.
// Without an openBrowser_ callback a click does nothing.
QPushButton* ProfileEditor::schemeRowButton(const std::string& name, Slot slot) {
    auto* button = new QPushButton;
    button->setFlat(true);
    button->setToolTip(QStringLiteral("Выбрать…"));
    button->setAccessibleName(QStringLiteral("Выбрать…"));
    button->setCursor(Qt::PointingHandCursor);
    auto* inside = new QHBoxLayout(button);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(8);
    auto* preview = new SchemePreview(store_.scheme(name), 9, QString::fromStdString(name), button);
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(preview);
    inside->addWidget(new Chevrons(button), 0, Qt::AlignVCenter);
    // A QPushButton works out its size hint from its text and icon, not from a layout inside it,
    // so the size is set by hand: the preview, the spacing of 8, the chevrons of 18 and 4 to
    // spare. A preview of 200 by 40 gives 230 by 44.
    button->setMinimumSize(preview->sizeHint().width() + 8 + 18 + 4, preview->sizeHint().height() + 4);
    connect(button, &QPushButton::clicked, this, [this, slot] {
        if (openBrowser_) openBrowser_(profile_.id, slot);
    });
    return button;
}

// Deletes the old rows and builds new ones from profile_, replacing the pointers to the scheme
// buttons and the switch. Pointers obtained earlier through the accessors dangle afterwards. It
// must not run inside a handler of one of these rows.
void ProfileEditor::fillSchemes() {
    while (QLayoutItem* item = schemeRows_->takeAt(0)) {
        // takeAt hands over the layout item but not the widget's lifetime, so both are deleted.
        delete item->widget();
        delete item;
    }
    QWidget* holder = schemeRows_->parentWidget();
    // With a separate light scheme the main one serves dark mode only, so its button edits the
    // dark slot; otherwise it edits the scheme used in both modes.
    schemeButton_ = schemeRowButton(profile_.scheme, profile_.lightScheme ? Slot::dark : Slot::always);
    schemeRows_->addWidget(row(QStringLiteral("Схема"), schemeButton_, holder));
    light_ = new CheckRow(QStringLiteral("Другая схема в светлом режиме рабочего стола"), [this](bool on) {
        // A light scheme already set is kept. Switching off forgets the name, so switching on
        // again starts from "Kelvane Light" and not from the earlier choice.
        if (on && !profile_.lightScheme) profile_.lightScheme = "Kelvane Light";
        if (!on) profile_.lightScheme.reset();
        changed();
        // Rebuilt after this handler returns: the switch is one of the rows.
        QMetaObject::invokeMethod(this, [this] { fillSchemes(); }, Qt::QueuedConnection);
    }, holder);
    light_->setChecked(profile_.lightScheme.has_value());
    schemeRows_->addWidget(light_);
    // The old button has just been deleted, and no new one is made without a light scheme, so the
    // accessor has to return null then.
    lightButton_ = nullptr;
    if (profile_.lightScheme) {
        lightButton_ = schemeRowButton(*profile_.lightScheme, Slot::light);
        schemeRows_->addWidget(row(QStringLiteral("В светлом режиме"), lightButton_, holder));
    }
}

// Rebuilds one line per trigger in the order of profile_.triggers. As with the scheme rows, it
// must not run directly from a handler of a control inside a line.
void ProfileEditor::fillTriggers() {
    QLayout* rows = triggers_->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TerminalTrigger& trigger : profile_.triggers) {
        // A copy, because the handlers outlive both this loop and the vector element the reference
        // names.
        const std::string id = trigger.id;
        auto* line = new QWidget(triggers_);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 2, 0, 2);
        // Looks the trigger up at the time of the event. It gives null once the trigger is
        // removed, which can happen while its line still waits for the queued rebuild; the
        // handlers then skip the edit.
        auto find = [this, id]() -> TerminalTrigger* {
            auto at = std::ranges::find_if(profile_.triggers, [&](const TerminalTrigger& t) { return t.id == id; });
            return at == profile_.triggers.end() ? nullptr : &*at;
        };
        auto* on = new QCheckBox(line);
        // toggled also fires for setChecked, so the state is set before the handler is connected;
        // otherwise building the line would count as an edit.
        on->setChecked(trigger.enabled);
        on->setAccessibleName(QStringLiteral("Включён"));
        h->addWidget(on);
        auto* pattern = new QLineEdit(QString::fromStdString(trigger.pattern), line);
        pattern->setPlaceholderText(QStringLiteral("Регулярное выражение"));
        pattern->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        h->addWidget(pattern, 1);
        auto* action = new QComboBox(line);
        action->setFixedWidth(140);
        action->addItem(QStringLiteral("Уведомление"), QStringLiteral("notify"));
        action->addItem(QStringLiteral("Звонок"), QStringLiteral("bell"));
        action->addItem(QStringLiteral("Внимание в панели задач"), QStringLiteral("attention"));
        action->addItem(QStringLiteral("Ввести текст"), QStringLiteral("send"));
        select(*action, QString::fromStdString(trigger.action));
        h->addWidget(action);
        auto* parameter = new QLineEdit(QString::fromStdString(trigger.parameter), line);
        parameter->setFixedWidth(120);
        // Holds the parameter field by pointer. The field and the action box that uses this later
        // are children of the same line and go away together.
        const auto placeholder = [parameter](const std::string& a) {
            parameter->setPlaceholderText(a == "send" ? QStringLiteral("Текст") : QStringLiteral("Сообщение"));
        };
        placeholder(trigger.action);
        h->addWidget(parameter);
        auto* remove = new QToolButton(line);
        remove->setIcon(SettingsSymbols::icon("minus.circle", TavrinDesign::secondaryForeground(palette()), 16, *this));
        remove->setAutoRaise(true);
        remove->setAccessibleName(QStringLiteral("Удалить триггер"));
        h->addWidget(remove);
        connect(on, &QCheckBox::toggled, this, [this, find](bool v) {
            if (TerminalTrigger* t = find()) t->enabled = v;
            changed();
        });
        connect(pattern, &QLineEdit::textEdited, this, [this, find](const QString& v) {
            if (TerminalTrigger* t = find()) t->pattern = v.toStdString();
            changed();
        });
        connect(action, &QComboBox::activated, this, [this, find, action, placeholder](int i) {
            if (TerminalTrigger* t = find()) {
                t->action = action->itemData(i).toString().toStdString();
                placeholder(t->action);
            }
            changed();
        });
        connect(parameter, &QLineEdit::textEdited, this, [this, find](const QString& v) {
            if (TerminalTrigger* t = find()) t->parameter = v.toStdString();
            changed();
        });
        connect(remove, &QToolButton::clicked, this, [this, id] {
            // The trigger leaves the profile at once, but the line is rebuilt later, since this
            // button is part of it. changed() runs before the queued rebuild, so the store gets
            // the shorter list first.
            std::erase_if(profile_.triggers, [&](const TerminalTrigger& t) { return t.id == id; });
            QMetaObject::invokeMethod(this, [this] { fillTriggers(); }, Qt::QueuedConnection);
            changed();
        });
        rows->addWidget(line);
    }
}
