#include "Tavrin_Kelvane/Sound/SoundSink.hpp"

#include <QApplication>

namespace soundSink {
namespace {

struct SystemSound : SoundSink {
    void play(std::string_view) override { QApplication::beep(); }
};

}  // namespace
}  // namespace soundSink

std::shared_ptr<SoundSink> systemSoundSink() { return std::make_shared<soundSink::SystemSound>(); }
