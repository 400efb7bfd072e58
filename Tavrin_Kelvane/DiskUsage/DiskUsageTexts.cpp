/*
 * Turns disk-usage reports into what the screen shows: titles, paths, bar segments, safety groups
 * and the hint about moving folders. The functions keep no state and work from their arguments,
 * apart from the current language and the relocation catalogue. `fixedPlaceTitle` is the common
 * first step for naming a path, so the system entry, the home folder and the program folders read
 * alike in the bar, the lists and the advice.
 */
#include "Tavrin_Kelvane/DiskUsage/DiskUsageTexts.hpp"

#include "Tavrin_Kelvane/Move/MoveWording.hpp"

#include "VantorCore/Disk/DiskPlaces.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Text/Hebrew.hpp"
#include "VantorCore/Text/LocaleContains.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numeric>
#include <string_view>

namespace DiskUsageTexts {

namespace DiskUsageTextsFile {

constexpr const char* systemTitle = "Система и непосчитанное";
constexpr const char* homeTitle = "Ваша папка";
constexpr const char* programsTitle = "Программы";
constexpr const char* buildFolder = "Build folder of a project";

// The title of one of the three fixed places; none for any other path.
std::optional<std::string> fixedPlaceTitle(const std::string& path, const std::string& home) {
    // The order settles overlaps: a home folder that is also a program folder gets the home title.
    if (path == DiskUsage::systemEntryPath) return systemTitle;
    if (path == home) return homeTitle;
    if (isProgramsFolder(path)) return programsTitle;
    return std::nullopt;
}

// Demands a slash right after the folder, so "/home/ann2" does not count as under "/home/ann". The
// folder itself is not under itself, and `folder` must come without a trailing slash.
bool under(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace DiskUsageTextsFile

using namespace DiskUsageTextsFile;

bool isProgramsFolder(const std::string& path) { return path == "/Applications" || path == "/opt"; }

std::vector<Segment> segments(const std::optional<DiskUsage::Report>& report, const DiskUsage::Volume& volume,
                              const std::string& home) {
    const std::int64_t used = std::max<std::int64_t>(0, volume.totalBytes - volume.freeBytes);
    // Without a report for this very volume the bar shows one segment with all used space, so
    // another volume's folders don't appear in it.
    if (!report || report->volume.path != volume.path) return {Segment{"Занято", used, Tint::accent}};
    static constexpr Tint colours[] = {Tint::blue, Tint::purple, Tint::teal, Tint::pink};
    std::vector<Segment> list;
    for (const DiskUsage::Node& child : report->root.children) {
        // Takes the first four children that qualify, in the report's own order; nothing is sorted
        // here. Locked and empty children use up no place.
        if (list.size() == 4) break;
        if (child.lock || child.bytes <= 0) continue;
        const std::size_t position = list.size();
        // The colour follows the position in the list, and the system entry uses up its position
        // although it is gray. With that entry second, the four tints are blue, gray, teal and
        // pink.
        const Tint tint = child.path == DiskUsage::systemEntryPath ? Tint::gray : colours[position];
        list.push_back(Segment{fixedPlaceTitle(child.path, home).value_or(child.name), child.bytes, tint});
    }
    const std::int64_t counted =
        std::accumulate(list.begin(), list.end(), std::int64_t{0}, [](std::int64_t sum, const Segment& s) { return sum + s.bytes; });
    const std::int64_t rest = used - counted;
    // The remainder is shown only above half a percent of the volume: on 1,000 GB it must exceed 5
    // GB. A negative remainder, when the walk counted more than the volume reports as used, fails
    // the same test.
    if (volume.totalBytes / 200 < rest) list.push_back(Segment{"Прочее", rest, Tint::secondary});
    return list;
}

double segmentWidth(std::int64_t bytes, std::int64_t total, double barWidth) {
    // Each segment is at least 2 wide, so a tiny one stays visible, and the widths may therefore
    // add up to more than the bar. For 50 of 200 bytes on a bar of 300 the width is 75. A total of
    // zero is raised to 1 to avoid dividing by it.
    return std::max(2.0, static_cast<double>(bytes) * barWidth / static_cast<double>(std::max<std::int64_t>(total, 1)));
}

std::string displayPath(const std::string& path, const std::string& name, const std::string& home) {
    if (auto title = fixedPlaceTitle(path, home)) return *title;
    // With home "/home/ann", the path "/home/ann/x" becomes "~/x"; the slash comes from the
    // remaining part.
    if (under(path, home)) return "~" + path.substr(home.size());
    (void)name;
    return path;
}

std::string folderTitle(const DiskUsage::Node& node, const std::string& home) {
    return fixedPlaceTitle(node.path, home).value_or(node.name);
}

std::string whatText(const DiskUsage::Kind& kind) {
    return Language::textFromRussian(Language::current(), kind.what, kind.whatRu);
}

std::string howText(const DiskUsage::Kind& kind) {
    return Language::textFromRussian(Language::current(), kind.how, kind.howRu);
}

// Tries the most specific name first: fixed place, application, build folder, a kind that names
// itself, then the last path component. `adviceDetail` calls this to avoid saying the same thing
// twice, so a change here also changes the second line.
std::string adviceTitle(const std::string& path, const std::string& name, const DiskUsage::Kind& kind,
                        const std::string& home) {
    if (auto title = fixedPlaceTitle(path, home)) return *title;
    const std::string last = DiskPlaces::lastComponent(path);
    // Drops the four characters of ".app", so "/Applications/Notes.app" reads "Notes".
    if (path.ends_with(".app")) return last.substr(0, last.size() - 4);
    // Build folders often share a name, so the parent folder's name is added to tell the projects
    // apart.
    if (kind.what == buildFolder) return whatText(kind) + " · " + DiskPlaces::lastComponent(DiskPlaces::parentOf(path));
    if (kind.namesItself()) return whatText(kind);
    (void)name;
    return last;
}

std::string adviceDetail(const std::string& path, const std::string& name, const DiskUsage::Kind& kind,
                         const std::string& home) {
    // The two characters are Unicode's left-to-right isolate and its closing mark. They keep a
    // path's slashes and parts in order inside right-to-left text.
    const std::string isolated = "\u2066" + displayPath(path, name, home) + "\u2069";
    const std::string what = whatText(kind);
    // The kind is put before the path only when the title doesn't already tell it: not for kinds
    // that name themselves, build folders, empty texts or titles that contain it.
    if (!kind.namesItself() && kind.what != buildFolder && !what.empty() &&
        !Text::localeContains(adviceTitle(path, name, kind, home), what)) {
        return what + " · " + isolated;
    }
    return isolated;
}

namespace DiskUsageTextsFile {

// Looks among the direct children first, then goes down only into those whose path leads to the
// target. The slash in the prefix keeps "/a/b" from matching "/a/bc".
void findParent(const DiskUsage::Node& target, const DiskUsage::Node& from, const DiskUsage::Node*& found) {
    for (const DiskUsage::Node& child : from.children) {
        if (child.path == target.path) {
            found = &from;
            return;
        }
    }
    for (const DiskUsage::Node& child : from.children) {
        if (target.path.starts_with(child.path + "/")) {
            // A separate pointer for each branch means a branch without the target can't wipe out
            // a parent already found.
            const DiskUsage::Node* below = nullptr;
            findParent(target, child, below);
            if (below) found = below;
        }
    }
}

}  // namespace DiskUsageTextsFile

// Nodes are matched by path, so `target` may be a copy from elsewhere. The result points into
// `root`'s tree and is valid only while that tree is unchanged; it is null when no node below
// `root` has the path.
const DiskUsage::Node* parent(const DiskUsage::Node& target, const DiskUsage::Node& root) {
    const DiskUsage::Node* found = nullptr;
    findParent(target, root, found);
    return found;
}

std::string statusText(const DiskUsage::Report& report, const std::string& timeText) {
    const double seconds = std::round(report.seconds);  // halves away from zero
    return "Посчитано за " + std::to_string(static_cast<long long>(seconds)) + " с, " + timeText;
}

std::int64_t usedBytes(const DiskUsage::Volume& volume) {
    const std::int64_t used = volume.totalBytes - volume.freeBytes;
    // Free space above the total would make this negative; it is shown as zero instead.
    return used >= 1 ? used : 0;
}

std::string safetyTitle(DiskUsage::Safety safety) {
    switch (safety) {
    case DiskUsage::Safety::safe: return "Можно удалить";
    case DiskUsage::Safety::review: return "Решать вам";
    case DiskUsage::Safety::keep: return "Не удалять вручную";
    }
    // The switch has no default, which lets the compiler warn when a new safety level lacks a
    // text; this line covers values outside the enumerators.
    return {};
}

std::string safetySubtitle(DiskUsage::Safety safety) {
    switch (safety) {
    case DiskUsage::Safety::safe: return "Восстановится само или скачается заново";
    case DiskUsage::Safety::review: return "Ваши файлы, программы и копии";
    case DiskUsage::Safety::keep: return "Система, данные программ, медиатеки, облако: только своим способом";
    }
    return {};
}

Tint safetyTint(DiskUsage::Safety safety) {
    switch (safety) {
    case DiskUsage::Safety::safe: return Tint::green;
    case DiskUsage::Safety::review: return Tint::orange;
    case DiskUsage::Safety::keep: return Tint::gray;
    }
    return Tint::gray;
}

bool opensHere(const std::string& address) {
    constexpr std::string_view otherSystem = "x-apple.";
    std::string scheme = address.substr(0, std::min(address.size(), otherSystem.size()));
    // Schemes ignore case, so "X-Apple." is recognised as well. The cast to unsigned char is
    // needed because `tolower` is undefined for negative values. An empty address passes this test
    // and is refused by `validAddress` in the model.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme != otherSystem;
}

std::optional<std::string> actionLabel(const DiskUsage::Action& action) {
    switch (action.what) {
    case DiskUsage::Action::Case::uninstall: return "Удалить программу…";
    case DiskUsage::Action::Case::reveal: return "Показать";
    case DiskUsage::Action::Case::settings:
        // No label means no button is offered for an address this desktop can't open.
        if (!opensHere(action.payload)) return std::nullopt;
        return "Открыть настройки";
    case DiskUsage::Action::Case::cleanup: return "Очистка…";
    case DiskUsage::Action::Case::none: return std::nullopt;
    }
    return std::nullopt;
}

std::string moveTitle(const std::string& id, const std::string& title) {
    return ::moveTitle(id, title, AppLanguage::ru);
}

// Adds up the advice lying in each movable target's places, drops the small sums and lists the
// rest from largest to smallest. The hint's total covers only the titles it lists.
MoveHint moveHint(const DiskUsage::Report& report, const std::string& home) {
    struct Entry {
        std::string title;
        std::int64_t bytes;
    };
    std::vector<Entry> entries;
    for (const Relocation::Target& target : Relocation::targets()) {
        // The catalogue's own place and, where this system keeps the cache elsewhere, that one.
        const std::vector<std::string> places = Relocation::places(target, home);
        std::int64_t sum = 0;
        for (const DiskUsage::Advice& advice : report.advice) {
            // `any_of` counts an entry once per target, even when it lies within two of that
            // target's places.
            const bool inside = std::any_of(places.begin(), places.end(), [&](const std::string& place) {
                return advice.path == place || under(advice.path, place);
            });
            if (inside) sum += advice.bytes;
        }
        // The limit applies to the target's sum, not to single entries: 150 MB and 60 MB make 210
        // MB and are listed. Exactly 200,000,000 bytes is enough.
        if (sum > 199'999'999) entries.push_back(Entry{moveTitle(target.id, target.title), sum});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.bytes > b.bytes; });
    MoveHint hint;
    for (Entry& e : entries) {
        hint.bytes += e.bytes;
        hint.titles.push_back(std::move(e.title));
    }
    return hint;
}

// Keeps the order of the report's advice within the group and returns copies, so the list outlives
// the report.
std::vector<DiskUsage::Advice> adviceOf(const DiskUsage::Report& report, DiskUsage::Safety safety) {
    std::vector<DiskUsage::Advice> list;
    for (const DiskUsage::Advice& advice : report.advice) {
        if (advice.kind.safety == safety) list.push_back(advice);
    }
    return list;
}

}  // namespace DiskUsageTexts
