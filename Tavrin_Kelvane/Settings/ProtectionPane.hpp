#pragma once
// The overload guard's switch with its options (shown only while it is on) and the shared
// AI job queue's options, ending with sending queued jobs to another paired Mac. The switch
// and the options follow a change made elsewhere (the first-run tour, the popover, another
// program) while it is shown.

#include <QWidget>

class DefaultsWatch;
class FanController;
class GuardOptions;
class QueueGuardOptions;
class RunnersSettingsView;
class SettingsToggle;

class ProtectionPane : public QWidget {
public:
    ProtectionPane(FanController& fans, QWidget* parent = nullptr);

    SettingsToggle* guardToggle() const { return guard_; }
    GuardOptions* guardOptions() const { return options_; }
    QueueGuardOptions* queueOptions() const { return queue_; }
    RunnersSettingsView* runnersSettings() const { return runners_; }

private:
    void reload();

    DefaultsWatch* watch_ = nullptr;
    SettingsToggle* guard_ = nullptr;
    QWidget* indented_ = nullptr;
    GuardOptions* options_ = nullptr;
    QueueGuardOptions* queue_ = nullptr;
    RunnersSettingsView* runners_ = nullptr;
};
