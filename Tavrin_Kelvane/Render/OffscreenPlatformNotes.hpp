#pragma once
// While one lives, the off-screen platform's notes of the window features it lacks ("This
// plugin does not support propagateSizeHints()", "… raise()") are not written to standard
// error: off screen there is no window manager to pass them to, and a run's standard error
// holds only its own lines. Every other message goes where it went before.

#include <QtGlobal>

namespace Render {

class OffscreenPlatformNotes {
public:
    OffscreenPlatformNotes();
    ~OffscreenPlatformNotes();
    OffscreenPlatformNotes(const OffscreenPlatformNotes&) = delete;
    OffscreenPlatformNotes& operator=(const OffscreenPlatformNotes&) = delete;

private:
    QtMessageHandler previous_;
};

}  // namespace Render
