/*
 * Swaps a prefix filter in as Qt's process-wide message handler for as long as the object lives,
 * and puts the earlier handler back afterwards.
 */
#include "Tavrin_Kelvane/Render/OffscreenPlatformNotes.hpp"

#include <QString>

#include <atomic>

namespace Render {

namespace {

// The handler the innermost filter passes other messages to.
std::atomic<QtMessageHandler> passedOn{nullptr};

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support "))) return;
    if (QtMessageHandler next = passedOn.load()) next(type, context, message);
}

}  // namespace

OffscreenPlatformNotes::OffscreenPlatformNotes() : previous_(qInstallMessageHandler(filtered)) {
    passedOn.store(previous_);
}

OffscreenPlatformNotes::~OffscreenPlatformNotes() {
    // Done before the pointer is cleared, so new messages already bypass the filter when it has
    // nowhere to send them.
    qInstallMessageHandler(previous_);
    passedOn.store(nullptr);
}

}  // namespace Render
