#include "Tavrin_Kelvane/Sound/SoundSink.hpp"

#include <QApplication>

namespace soundSink {
namespace {

// Linux has no named system sounds the application could rely on: every name beeps.
struct SystemBeep final : SoundSink {
    void play(std::string_view) override { QApplication::beep(); }
};

}  // namespace
}  // namespace soundSink

std::shared_ptr<SoundSink> systemSoundSink() { return std::make_shared<soundSink::SystemBeep>(); }
