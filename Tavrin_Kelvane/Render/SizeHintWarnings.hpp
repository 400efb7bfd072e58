#pragma once
// While one lives, the off-screen platform's complaint that it cannot pass a window's size
// limits on ("does not support propagateSizeHints()") is not written to standard error:
// off screen there is no window manager to pass them to, and a run's standard error holds
// only its own lines. Every other message goes where it went before.

#include <QtGlobal>

namespace Render {

class SizeHintWarnings {
public:
    SizeHintWarnings();
    ~SizeHintWarnings();
    SizeHintWarnings(const SizeHintWarnings&) = delete;
    SizeHintWarnings& operator=(const SizeHintWarnings&) = delete;

private:
    QtMessageHandler previous_;
};

}  // namespace Render
