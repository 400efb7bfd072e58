#pragma once
// The desktop widget's configuration and timeline. The widget never measures the machine:
// every entry carries the load summary the application last saved ("widget.json", read
// afresh for each request) or none, and every timeline asks to be renewed 300 seconds
// after it was made. Nothing here touches a display.

#include "Platform/Clock.hpp"
#include "VantorCore/Companion/WidgetSnapshot.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace LoadWidget {

enum class Family { small, medium, large };

// The widget's fixed setup: what the gallery would show and the families offered, in order.
inline constexpr std::string_view kind = "TavrinVantorLoad";
inline constexpr std::string_view displayName = "Нагрузка Mac";
inline constexpr std::string_view description = "Процессор, память, диски, температура и самые тяжёлые программы.";
inline constexpr std::array<Family, 3> families{Family::small, Family::medium, Family::large};

// "small", "medium", "large" and back; none for another word.
std::string_view rawValue(Family family);
std::optional<Family> family(std::string_view raw);

// The window's size for a family, in pixels.
struct Size {
    int width = 0;
    int height = 0;
};
Size size(Family family);

// A timeline entry: when it was made (not when the summary was sampled) and the summary.
struct Entry {
    Date date{};
    std::optional<WidgetSnapshot> snapshot;
};

// One entry and when to renew, on the clock that counts through sleep.
struct Timeline {
    std::vector<Entry> entries;
    double renewAtBootSeconds = 0;
};

inline constexpr double renewal = 300.0;

// What a click asks of the running application, as a companion's request on the session
// bus: its main window at the overview, where the load the widget sums up is shown whole.
// An empty request would ask for nothing.
inline constexpr std::string_view openRequest = "section overview";

// Where the widget reads, without making anything: the application's group folder.
std::filesystem::path groupFolder();
// "widget.json" and the file whose replacement asks for a reload, in that folder.
std::filesystem::path snapshotFile();
std::filesystem::path reloadFile();
// The widget's autostart entry, "tavrin-widget-FAMILY.desktop" in the user's autostart folder.
std::filesystem::path autostartFile(Family family);

// The timeline provider. It keeps no state between requests; its clocks and reader are
// seams for tests.
struct Provider {
    std::function<Date()> now = [] { return Clock::now(); };
    std::function<double()> bootSeconds = [] { return Clock::bootSeconds(); };
    std::function<std::optional<WidgetSnapshot>()> load = [] { return WidgetSnapshot::load(snapshotFile()); };

    // The entry the host shows before any data: never reads the file.
    Entry placeholder() const;
    // An entry with the stored summary (none when it cannot be read).
    Entry snapshot() const;
    // One entry made now, renewed 300 s after the second clock read.
    Timeline timeline() const;
};

}  // namespace LoadWidget
