/*
 * Holds the catalogue's rows and turns their folder notation into real paths. targets() lists the
 * caches with fixed folders, while finderTarget() gives the texts and rules for one item whose
 * paths a finder supplies. Both tables are built once, on first use, and are constant afterwards.
 * Their folders stay in short form, with "~" or the cache variable in front, until expandFolder()
 * is called, so the environment is read at that moment and not when the tables are built.
 */
#include "VantorCore/Disk/CleanupCatalogue.hpp"

#include "Platform/Paths.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Cleanup {

namespace {

// A marker inside the table's folder texts, not something a shell expands; expandFolder()
// recognizes it only at the start of a text.
constexpr std::string_view cacheVariable = "$XDG_CACHE_HOME";

// Works on a copy, so the shared set of buildTools() stays unchanged; a name given twice is held
// once.
std::set<std::string> withBuildTools(std::initializer_list<std::string> more) {
    std::set<std::string> names = buildTools();
    names.insert(more);
    return names;
}

// A row with known folders always uses Removal::contents: what lies in the folders goes and the
// folders themselves stay. The values are matched to the members of Target by position, so a
// member added or moved there must be followed here and in found().
Target fixed(std::string id, std::string title, std::string titleRu, std::vector<std::string> folders,
             std::string after, std::string afterRu, bool recommended, std::set<std::string> busy) {
    return Target{std::move(id), std::move(title), std::move(titleRu), std::move(folders), Removal::contents,
                  std::move(after), std::move(afterRu), recommended, std::move(busy)};
}

// The folder list is left empty because the paths are known only after a search. The removal kind
// is a parameter here, since these rows differ in it, unlike those made by fixed().
Target found(std::string id, std::string title, std::string titleRu, Removal removal, std::string after,
             std::string afterRu, bool recommended, std::set<std::string> busy) {
    return Target{std::move(id), std::move(title), std::move(titleRu), {}, removal, std::move(after),
                  std::move(afterRu), recommended, std::move(busy)};
}

// Shared by the npm, yarn and pip rows, so a change of wording reaches all three; the two
// languages have to keep the same meaning.
const char* reinstallEn = "packages are downloaded again on install";
const char* reinstallRu = "пакеты скачаются при установке";

}  // namespace

// Process names that show a Swift or Xcode build at work. They hold back the derived data, the
// Swift package cache and, through withBuildTools(), the project build folders.
const std::set<std::string>& buildTools() {
    static const std::set<std::string> names{"xcodebuild", "XCBBuildService", "SWBBuildService", "swift-build",
                                             "swift-frontend"};
    return names;
}

// Used by three rows: the simulator caches, the simulators of removed versions and the old
// runtimes. A name added here holds back all three.
const std::set<std::string>& simulatorTools() {
    static const std::set<std::string> names{"Simulator", "launchd_sim", "simctl"};
    return names;
}

// The entries keep their "~", which projectBuildFolders() expands. The last three lie below
// ~/Documents, so isProtected() is true for them once they are expanded.
const std::vector<std::string>& defaultProjectRoots() {
    static const std::vector<std::string> roots{"~/Developer", "~/Projects",         "~/Code",
                                                "~/code",      "~/src",              "~/GitHub",
                                                "~/Documents/XCode", "~/Documents/GitHub", "~/Documents/Projects"};
    return roots;
}

// The places of the other system come first; this system's own cache folder joins each
// cache that keeps its files there on Linux.
const std::vector<Target>& targets() {
    // Ids and order match fixedIDs(), so a new row needs its id there as well, or isKnownID() will
    // not accept it. With XDG_CACHE_HOME unset, the two Hugging Face folders expand to the same
    // path, so code that goes through the folders can meet one path twice. That row is also the
    // only one here not recommended, as its models can take many gigabytes to download again.
    // Gradle runs on Java, so its row is held back by a process named java too.
    static const std::vector<Target> all{
        fixed("xcode-derived-data", "Xcode DerivedData", "Xcode DerivedData", {"~/Library/Developer/Xcode/DerivedData"},
              "rebuilt by the next build (first build is slower)",
              "пересоберётся при следующей сборке (первая будет дольше)", true, buildTools()),
        fixed("simulator-caches", "Simulator caches", "Кэши симуляторов", {"~/Library/Developer/CoreSimulator/Caches"},
              "regenerated", "создаются заново", true, simulatorTools()),
        fixed("swiftpm-cache", "Swift package cache", "Кэш пакетов Swift",
              {"~/Library/Caches/org.swift.swiftpm", "$XDG_CACHE_HOME/org.swift.swiftpm"},
              "packages are downloaded again on the next resolve", "пакеты скачаются заново", true, buildTools()),
        fixed("cocoapods-cache", "CocoaPods cache", "Кэш CocoaPods", {"~/Library/Caches/CocoaPods"},
              "pods are downloaded again", "поды скачаются заново", true, {"pod"}),
        fixed("homebrew-cache", "Homebrew downloads", "Загрузки Homebrew",
              {"~/Library/Caches/Homebrew", "$XDG_CACHE_HOME/Homebrew"},
              "downloaded again only if a package is reinstalled", "скачаются, только если переустановить пакет", true,
              {"brew"}),
        fixed("npm-cache", "npm cache", "Кэш npm", {"~/.npm/_cacache"}, reinstallEn, reinstallRu, true, {"npm"}),
        fixed("yarn-cache", "Yarn cache", "Кэш Yarn", {"~/Library/Caches/Yarn", "$XDG_CACHE_HOME/yarn"}, reinstallEn,
              reinstallRu, true, {"yarn"}),
        fixed("pip-cache", "pip cache", "Кэш pip", {"~/Library/Caches/pip", "$XDG_CACHE_HOME/pip"}, reinstallEn,
              reinstallRu, true, {"pip", "pip3"}),
        fixed("go-build-cache", "Go build cache", "Кэш сборки Go",
              {"~/Library/Caches/go-build", "$XDG_CACHE_HOME/go-build"}, "rebuilt by the next build", "пересоберётся",
              true, {"go"}),
        fixed("gradle-cache", "Gradle caches", "Кэши Gradle", {"~/.gradle/caches"}, "dependencies are downloaded again",
              "зависимости скачаются заново", true, {"java", "gradle"}),
        fixed("huggingface-models", "Downloaded AI models (Hugging Face)", "Скачанные модели ИИ (Hugging Face)",
              {"~/.cache/huggingface", "$XDG_CACHE_HOME/huggingface"}, "downloaded again on next use (can be many GB)",
              "скачаются заново при использовании (могут быть десятки ГБ)", false, {"python", "python3", "Python"}),
    };
    return all;
}

// Takes an id of dynamicIDs(); the ids of fixedIDs() have their rows in targets() and are not
// found here. The reference stays valid for the life of the program, so a finder can copy the
// texts from it and add its own paths.
const Target& finderTarget(std::string_view id) {
    // The text on what happens after has to agree with the removal kind: the three trash rows
    // speak of the Trash and the two admin rows of the password. For the build folders the busy
    // set comes to nine names, five build tools and four package managers.
    static const std::vector<Target> rows{
        found("unavailable-simulators", "Simulators of removed iOS versions", "Симуляторы удалённых версий iOS",
              Removal::command, "nothing: these runtimes are no longer installed", "ничего: этих версий iOS уже нет",
              true, simulatorTools()),
        found("installers", "Old installers (DMG, PKG, XIP) in Downloads and Desktop",
              "Старые установщики (DMG, PKG, XIP) в Загрузках и на Рабочем столе", Removal::trash,
              "moved to the Trash; download again if needed", "уйдут в Корзину; при необходимости скачать заново", true,
              {}),
        found("project-build-folders", "Build folders of projects idle for 7+ days (node_modules, .build)",
              "Папки сборки проектов без изменений 7+ дней (node_modules, .build)", Removal::delete_,
              "restored by npm install / swift build", "восстановятся через npm install / swift build", true,
              withBuildTools({"npm", "pnpm", "yarn", "bun"})),
        found("temp-files", "Temporary files older than 3 days", "Временные файлы старше 3 дней", Removal::delete_,
              "nothing: apps make new ones when needed", "ничего: программы создадут новые, когда понадобится", true, {}),
        found("old-logs", "Logs and crash reports older than 30 days", "Журналы и отчёты о сбоях старше 30 дней",
              Removal::delete_, "nothing: only old records go", "ничего: уходят только старые записи", true, {}),
        found("partial-downloads", "Unfinished downloads (older than a day)", "Недокачанные загрузки (старше суток)",
              Removal::trash, "moved to the Trash; start the download again if needed",
              "уйдут в Корзину; при необходимости скачайте заново", true, {}),
        found("homebrew-old", "Old Homebrew versions and downloads (brew cleanup)",
              "Старые версии и загрузки Homebrew (brew cleanup)", Removal::command, "the current versions stay",
              "текущие версии остаются", true, {"brew"}),
        found("device-support", "Device symbols of old iOS / watchOS versions",
              "Символы устройств старых версий iOS / watchOS", Removal::delete_,
              "the two newest versions per platform stay; older ones are copied again if such a device connects",
              "две новейшие версии на платформу остаются; старые скопируются снова, если подключить такое устройство",
              true, {"Xcode"}),
        found("old-simulator-runtimes", "Old simulator runtimes (iOS, watchOS…)", "Старые среды симуляторов (iOS, watchOS…)",
              Removal::command, "download again in Xcode → Settings → Components if needed",
              "при необходимости скачайте снова в Xcode → Settings → Components", false, simulatorTools()),
        found("old-app-versions", "Older copies of installed apps", "Старые копии установленных программ", Removal::trash,
              "moved to the Trash; the newest copy stays", "уйдут в Корзину; новейшая копия остаётся", false, {}),
        found("old-tool-versions", "Old versions kept by tools and apps (e.g. Claude Code)",
              "Старые версии, которые хранят программы (например, Claude Code)", Removal::delete_,
              "the newest version and any version in use stay", "новейшая версия и те, что сейчас работают, остаются",
              false, {}),
        // Their finder adds the details after the title.
        found("simulator-images-installed", "Downloaded simulator images, already installed: ",
              "Скачанные образы симулятора, уже установлены: ", Removal::admin,
              "already installed: the runtime keeps its own copy; the Mac asks for your password",
              "уже установлены: у среды своя копия; Mac спросит пароль", false, {"xcodebuild"}),
        found("simulator-images-spare", "Downloaded simulator images, not installed: ",
              "Скачанные образы симулятора, не установлены: ", Removal::admin,
              "not installed: download again in Xcode → Settings → Components; the Mac asks for your password",
              "не установлены, можно скачать снова в Xcode → Settings → Components; Mac спросит пароль", false,
              {"xcodebuild"}),
    };
    // Compares the id member of each row with the given text, exactly and in table order; with so
    // few rows a plain search is enough.
    auto row = std::ranges::find(rows, id, &Target::id);
    // An id without a row is a mistake in the calling code, not a state of the disk, so it throws
    // instead of returning an empty row.
    if (row == rows.end()) throw std::out_of_range("no catalogue row " + std::string(id));
    return *row;
}

// The cache folder of this system with its links resolved, as isSafe() expects of a path. It may
// lie outside the home folder; isSafe() then refuses the paths built on it.
std::string cacheHome() {
    const char* value = std::getenv("XDG_CACHE_HOME");
    // Unset, empty and relative values all fall back: a value of "cache" gives "/home/u/.cache"
    // for the home "/home/u", not a folder that depends on the working directory.
    if (!value || value[0] != '/') return home() + "/.cache";
    std::error_code ec;
    // The weak form is used because the cache folder need not exist yet; if resolving fails, the
    // value is returned as it was given.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(value, ec);
    return ec ? std::string(value) : resolved.string();
}

// The variable has to be tested first, because expandHome() would return such a text unchanged.
// The rest keeps its slash: with the variable unset and the home "/home/u", "$XDG_CACHE_HOME/pip"
// becomes "/home/u/.cache" plus "/pip".
std::string expandFolder(std::string_view folder) {
    if (folder.starts_with(cacheVariable)) return cacheHome() + std::string(folder.substr(cacheVariable.size()));
    return expandHome(folder);
}

}  // namespace Cleanup
