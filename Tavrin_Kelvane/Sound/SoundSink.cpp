#include "Tavrin_Kelvane/Sound/SoundSink.hpp"

#include <QApplication>

namespace SoundSinkFile {

struct BeepingSink final : SoundSink {
    void play(std::string_view) override { QApplication::beep(); }
};

} // namespace SoundSinkFile

std::shared_ptr<SoundSink> systemSoundSink() {
    return std::make_shared<SoundSinkFile::BeepingSink>();
}
