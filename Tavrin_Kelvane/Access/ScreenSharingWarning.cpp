#include "Tavrin_Kelvane/Access/ScreenSharingWarning.hpp"

#include "Platform/TcpProbe.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>

#include <thread>

ScreenSharingWarning::ScreenSharingWarning(Options options, QWidget* parent) : QWidget(parent), options_(options) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(AccessSymbols::symbolView("exclamationmark.triangle", Tint::orange, 14, this), 0, Qt::AlignTop);
    row->addWidget(accessLabel(QString::fromUtf8(text), TavrinDesign::TextStyle::callout, Tint::primary, true, this), 1);
    setVisible(false);
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, [this] { probe(); });
    probe();
}

// The connection is made on a thread of its own, as it may take its whole answer time;
// its answer comes back to this view's thread, and is dropped when the view has gone.
void ScreenSharingWarning::probe() {
    QPointer<ScreenSharingWarning> self(this);
    std::thread([self, port = options_.port, seconds = options_.answerSeconds] {
        const bool on = TcpProbe::connectMilliseconds("127.0.0.1", port, seconds).has_value();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, on] {
                if (self) self->answered(on);
            },
            Qt::QueuedConnection);
    }).detach();
}

void ScreenSharingWarning::answered(bool on) {
    on_ = on;
    ++answers_;
    setVisible(!on);
    next_.start(on ? options_.whileOn : options_.whileOff);
}
