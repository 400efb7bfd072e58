/*
 * Builds the framed panel that lists what a removal could not delete and lets the user retry or
 * give up. Each failure becomes a fixed-height row with its kind put into words, and the checkbox
 * and the two buttons act on the model through a guarded pointer. Texts, enabled states and the
 * access hint are worked out once per build, so the panel has to be made again to show a changed
 * model.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallFailuresPanel.hpp"

#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace uninstallFailuresPanel {
namespace {

using TavrinDesign::TextStyle;

constexpr int rowHeight = 34;
// Four rows take 136 px, so a longer list scrolls and shows the top 14 px of the fifth row, a sign
// that more follows.
constexpr int listMost = 150;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A frame with a rounded orange border at half strength.
class OrangeFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint, so the border follows a change of palette.
        QColor orange = TavrinDesign::StatusColors::orange.resolved(palette());
        orange.setAlphaF(0.5F);
        painter.setPen(QPen(orange, 1));
        painter.setBrush(Qt::NoBrush);
        // The inset of half a pixel keeps the 1 px line inside the widget and on whole pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QWidget* failureRow(const Uninstall::Failure& failure, AppLanguage language, const UninstallWidgets::Hooks& hooks,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setFixedHeight(rowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* names = new QWidget(row);
    // The row itself shows a file name and a short kind; the full path and the reason as reported
    // are found here.
    names->setToolTip(q(failure.path + "\n" + failure.reason));
    auto* stack = new QVBoxLayout(names);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new UninstallWidgets::MiddleElidedLabel(
        q(std::filesystem::path(failure.path).filename().string()), names));
    QLabel* why = UninstallWidgets::text(
        q(failure.app + " · " + UninstallFailuresPanel::kindText(failure, language)), TextStyle::caption2,
        Tint::secondary, false, names);
    why->setObjectName(QStringLiteral("why"));
    stack->addWidget(why);
    line->addWidget(names, 1);
    auto* reveal = new QPushButton(q(UninstallTexts::text("Показать в файловом менеджере", language)), row);
    reveal->setFlat(true);
    reveal->setCursor(Qt::PointingHandCursor);
    reveal->setFont(TavrinDesign::fontOfStyle(reveal->font(), TextStyle::caption));
    // The parent is read here, so it must not be null. The link colour is fixed in the style sheet
    // for the appearance found now.
    const bool dark = TavrinDesign::appearanceOf(*parent) == TavrinDesign::Appearance::dark;
    reveal->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                              .arg(dark ? QStringLiteral("#409cff") : QStringLiteral("#0a64d6")));
    // The hook and the path are copied, so the button does not depend on the failure list or the
    // hooks object after this call.
    QObject::connect(reveal, &QPushButton::clicked, row, [show = hooks.reveal, path = failure.path] { show(path); });
    line->addWidget(reveal);
    return row;
}

}  // namespace
}  // namespace uninstallFailuresPanel

namespace UninstallFailuresPanel {

using namespace uninstallFailuresPanel;

// Known kinds get a translated sentence. For the rest the reason is returned as it came, in
// whatever language it was written.
std::string kindText(const Uninstall::Failure& failure, AppLanguage language) {
    using Kind = Uninstall::Failure::Kind;
    switch (failure.kind) {
    case Kind::protected_: return UninstallTexts::text("песочница Flatpak защищает данные другой программы", language);
    case Kind::permission: return UninstallTexts::text("нет прав: принадлежит системе", language);
    case Kind::gone: return UninstallTexts::text("уже нет", language);
    case Kind::refused:
        return UninstallTexts::text("вне папок данных программ или по ссылке: Kelvane это не трогает", language);
    case Kind::other:
    default: return failure.reason;
    }
}

QFrame* make(UninstallModel& model, const UninstallWidgets::Hooks& hooks, QWidget* parent) {
    const AppLanguage language = model.language();
    // A reference to the model's own list, read while the panel is built; no handler below keeps
    // it.
    const std::vector<Uninstall::Failure>& failures = model.remaining();
    auto* panel = new OrangeFrame(parent);
    panel->setObjectName(QStringLiteral("failures"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(UninstallWidgets::text(
        q(UninstallTexts::text("Не удалось удалить: %1", language, {std::to_string(failures.size())})),
        TextStyle::callout, Tint::orange, false, panel, true));

    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(scroll);
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const Uninstall::Failure& f : failures) list->addWidget(failureRow(f, language, hooks, rows));
    scroll->setWidget(rows);
    // Two failures give 68 px; five would need 170 and are held to 150.
    scroll->setFixedHeight(std::min(listMost, rowHeight * static_cast<int>(failures.size())));
    column->addWidget(scroll);

    // Only the hint that access is there now: this system has no access to grant.
    const bool anyProtected = std::any_of(failures.begin(), failures.end(), [](const Uninstall::Failure& f) {
        return f.kind == Uninstall::Failure::Kind::protected_;
    });
    // The hint promises that a retry should work, so every failure must be reachable now, not just
    // the protected ones. Asking for a protected one first also keeps the hint away from an empty
    // list, for which all_of is true.
    if (anyProtected &&
        std::all_of(failures.begin(), failures.end(), [](const Uninstall::Failure& f) { return Uninstall::canAccess(f); })) {
        QLabel* hint = UninstallWidgets::text(
            q(UninstallTexts::text("Доступ к этим файлам теперь есть: «Повторить» должен их удалить.", language)),
            TextStyle::caption, Tint::green, true, panel);
        hint->setObjectName(QStringLiteral("reachableHint"));
        column->addWidget(hint);
    }

    auto* offer = new QCheckBox(
        q(UninstallTexts::text("Самому предлагать повторить, пока удаление не завершено", language)), panel);
    offer->setFont(TavrinDesign::fontOfStyle(offer->font(), TextStyle::caption));
    // Set before connecting, so building the panel does not call the model's setter.
    offer->setChecked(model.offerRetry());
    // Shared by the three handlers below. It becomes null if the model is destroyed first, and
    // they then do nothing.
    QPointer<UninstallModel> target(&model);
    QObject::connect(offer, &QCheckBox::toggled, panel, [target](bool on) {
        if (target) target->setOfferRetry(on);
    });
    column->addWidget(offer);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (model.retrying()) buttons->addWidget(UninstallWidgets::spinner(panel));
    auto* leave = new QPushButton(q(UninstallTexts::text("Оставить как есть", language)), panel);
    leave->setObjectName(QStringLiteral("leaveAsIs"));
    // The failures can't be dropped while a retry is still working on them.
    leave->setEnabled(!model.retrying());
    // In a dialog Qt makes push buttons auto-default, so Enter could press this one; turned off
    // here and for the retry button.
    leave->setAutoDefault(false);
    QObject::connect(leave, &QPushButton::clicked, panel, [target] {
        if (target) target->dropFailures();
    });
    auto* again = new QPushButton(q(UninstallTexts::text("Повторить", language)), panel);
    again->setObjectName(QStringLiteral("retry"));
    // Stricter than the button beside it: a retry must not start during another retry or while a
    // removal runs.
    again->setEnabled(!model.retrying() && !model.running());
    again->setAutoDefault(false);
    QObject::connect(again, &QPushButton::clicked, panel, [target] {
        if (target) target->retry();
    });
    buttons->addWidget(leave);
    buttons->addWidget(again);
    column->addLayout(buttons);
    return panel;
}

}  // namespace UninstallFailuresPanel
