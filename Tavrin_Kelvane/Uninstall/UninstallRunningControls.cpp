/*
 * Builds a small row of controls for one app and wires the two buttons back to the model. While
 * the app's path is in the model's quitting set, the row holds a spinner and returns early, so a
 * second request can't be clicked from it. The choice is made once per call, so a change of state
 * shows up when the row is built again.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallRunningControls.hpp"

#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace UninstallRunningControls {

QWidget* make(UninstallModel& model, const Uninstall::App& app, const UninstallWidgets::Hooks& hooks, bool small,
              QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (model.quitting().count(app.path)) {
        row->addWidget(UninstallWidgets::spinner(box));
        return box;
    }
    const AppLanguage language = model.language();
    auto* quit = new QPushButton(QString::fromStdString(UninstallTexts::text("Закрыть", language)), box);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setToolTip(QString::fromStdString(
        UninstallTexts::text("Закрыть программу; она может спросить о несохранённых документах", language)));
    auto* force = new QPushButton(QString::fromStdString(UninstallTexts::text("Принудительно…", language)), box);
    force->setObjectName(QStringLiteral("forceQuit"));
    force->setToolTip(QString::fromStdString(
        UninstallTexts::text("Закрыть сразу вместе с её помощниками; несохранённые документы пропадут", language)));
    for (QPushButton* b : {quit, force}) {
        b->setAutoDefault(false);
        if (small) {
            QFont f = b->font();
            f.setPointSizeF(f.pointSizeF() * 0.85);
            b->setFont(f);
        }
        row->addWidget(b);
    }
    // The buttons may outlive the model, so the handlers hold a QPointer, which turns null once
    // the model is destroyed. The app is captured by value because the reference is good just for
    // this call.
    QPointer<UninstallModel> target(&model);
    QObject::connect(quit, &QPushButton::clicked, box, [target, app] {
        if (target) target->quit(app, false);
    });
    QObject::connect(force, &QPushButton::clicked, box, [target, app, ask = hooks.confirmForceQuit] {
        // The model is tested again after the question, since a dialog runs its own event loop and
        // the model can go meanwhile.
        if (target && ask(app.name) && target) target->quit(app, true);
    });
    return box;
}

}  // namespace UninstallRunningControls
