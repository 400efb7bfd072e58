/*
 * Replaces Qt's process-wide message handler while an object lives. The displaced handler is kept
 * in the object, for the destructor to put back, and in an atomic, because the filter is a plain
 * function with no object to read.
 */
#include "Tavrin_Kelvane/Render/SizeHintWarnings.hpp"

#include <QString>

#include <atomic>

namespace Render {

namespace {

// The handler the innermost filter passes other messages to.
std::atomic<QtMessageHandler> passedOn{nullptr};

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Matched anywhere in the text, whatever the message type.
    if (message.contains(QLatin1String("does not support propagateSizeHints()"))) return;
    if (QtMessageHandler next = passedOn.load()) next(type, context, message);
}

}  // namespace

SizeHintWarnings::SizeHintWarnings() : previous_(qInstallMessageHandler(filtered)) {
    passedOn.store(previous_);
}

SizeHintWarnings::~SizeHintWarnings() {
    qInstallMessageHandler(previous_);
    passedOn.store(nullptr);
}

}  // namespace Render
