// The word texts of ValueTexts.hpp: levels, pressure, signal quality and one app's detail.

#include "Tavrin_Kelvane/MenuBar/UnitWords.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Advisor/NumberText.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <initializer_list>
#include <vector>

namespace {

struct Word {
    std::string_view value;
    std::string_view text;
};

// The word of `value` in `words`, else the value itself.
std::string wordOf(std::string_view value, std::initializer_list<Word> words) {
    for (const Word& word : words) {
        if (word.value == value) return std::string(word.text);
    }
    return std::string(value);
}

}  // namespace

std::string thermalStateWord(std::string_view thermalState) {
    return wordOf(thermalState, {{"nominal", "норма"},
                                 {"fair", "тёплый"},
                                 {"serious", "горячий, частота снижена"},
                                 {"critical", "перегрев, частота снижена"},
                                 {"unknown", "нет данных"}});
}

std::string memoryPressureWord(std::string_view pressure) {
    return wordOf(pressure, {{"normal", "норма"}, {"warning", "нехватка"}, {"critical", "критично"}});
}

std::string signalQualityWord(int rssi) {
    if (rssi >= -55) return "отличный";
    if (rssi >= -67) return "хороший";
    if (rssi >= -75) return "средний";
    return "слабый";
}

std::string pressureLineText(const SystemMetrics::Memory& memory) {
    std::string text = "давление: " + memoryPressureWord(memory.pressure);
    if (memory.swapUsedBytes != 0) {
        text += " · своп " +
                NumberText::fixed1(static_cast<double>(memory.swapUsedBytes) / UnitWords::bytesPerGigabyte) + " " +
                std::string(UnitWords::gigabytes);
    }
    return text;
}

std::string appDetailText(const AppGroup& app) {
    std::vector<std::string> parts{"память " + formatMegabytesOrGigabytes(app.memoryBytes)};
    if (app.realBytes) parts.push_back("реальная " + formatMegabytesOrGigabytes(*app.realBytes));
    if (app.privateBytes) parts.push_back("собственная " + formatMegabytesOrGigabytes(*app.privateBytes));
    if (app.diskPerSec) parts.push_back("диск " + formatByteRate(*app.diskPerSec));
    parts.push_back("процессов: " + std::to_string(app.processCount));
    return Text::joined(parts, " · ");
}

const std::string& appSortHelp() {
    static const std::string help =
        "Порядок программ. Нагрузка — процессор и память вместе. Память — как в Мониторинге системы. Реальная — "
        "страницы в оперативной памяти (общие с другими считаются в каждой). Собственная — только свои страницы: "
        "примерно столько освободится, если закрыть программу.";
    return help;
}
