// The kind of a path: what it is, how safe it is to remove and what to do about it, by
// the first of the rules below that matches. The Linux places of a home (its XDG folders,
// /opt and the install roots of applications) join the rules of the places they stand for.

#include "VantorCore/Disk/DiskUsage.hpp"

#include "Platform/AppRoots.hpp"
#include "Platform/PropertyList.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"
#include "VantorCore/Relocation/ProtectedApps.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace DiskUsage {

namespace {

using DiskPlaces::under;

// Target of the settings action for the system entry, Mail and Messages.
constexpr const char* storagePane = "x-apple.systempreferences:com.apple.settings.Storage";
constexpr const char* accountPane = "x-apple.systempreferences:com.apple.systempreferences.AppleIDSettings";

// The wording of one kind in English and Russian: its name and the advice that goes with it.
struct Texts {
    // Also the key by which make finds the row. The advice and growth code compares against some
    // of these names, such as "Your files", "Protected app" and "Settings and system data of your
    // account", so a changed wording must be changed there as well.
    const char* what;
    const char* whatRu;
    const char* how;
    const char* howRu;
};

// The first row must stay first, since kind takes it by index for the system entry. The others are
// found by name and may stand in any order.
constexpr Texts texts[] = {
    {"System files, swap, other users and the folders not counted",
     "Системные файлы, своп, другие пользователи и непосчитанные папки",
     "The package manager keeps the system's part: remove programs with it (apt), never by hand. Swap and other "
     "users' files are not yours to delete. Folders this account may not read are in here too.",
     "Системную часть ведёт менеджер пакетов: программы удаляйте через него (apt), не вручную. Своп и файлы других "
     "пользователей не трогайте. Сюда же входят папки, которые этой учётной записи читать нельзя."},
    {"Trash", "Корзина", "Empty the Trash in the file manager.", "Очистите Корзину в файловом менеджере."},
    {"Cache", "Кэш",
     "Apps rebuild their caches. Clean up removes the developer ones; others: quit the app, then move the folder to "
     "the Trash.",
     "Программы пересоздают кэш сами. Кэши разработки удаляет «Очистка»; остальные — закройте программу и "
     "перенесите папку в Корзину."},
    {"Logs", "Журналы", "Old logs can go.", "Старые журналы можно удалить."},
    {"Build folder of a project", "Папка сборки проекта",
     "Restored by npm install / swift build / pod install. Clean up removes idle ones.",
     "Восстановится через npm install / swift build / pod install. Неиспользуемые удаляет «Очистка»."},
    {"iPhone and iPad backups", "Резервные копии iPhone и iPad",
     "Device backups copied from a Mac: delete old ones on that Mac, never in this folder.",
     "Копии устройств, перенесённые с Mac: старые удаляйте на том Mac, не в этой папке."},
    {"Xcode archives", "Архивы Xcode",
     "Needed to read crash reports of builds you shipped. Delete old ones in Xcode → Window → Organizer.",
     "Нужны, чтобы читать отчёты о сбоях выпущенных сборок. Старые удаляйте в Xcode → Window → Organizer."},
    {"Simulator devices", "Устройства симуляторов",
     "Each holds its apps and data. Delete unused ones in Xcode → Window → Devices and Simulators; Clean up removes "
     "those of removed iOS versions.",
     "В каждом — его программы и данные. Ненужные удаляйте в Xcode → Window → Devices and Simulators; устройства "
     "удалённых версий iOS удаляет «Очистка»."},
    {"Photos library", "Медиатека «Фото»",
     "Never delete files inside. A Mac's Photos library: delete photos in Photos on that Mac.",
     "Ничего не удаляйте внутри. Это медиатека «Фото» с Mac: снимки удаляйте в «Фото» на том Mac."},
    {"Music library", "Медиатека «Музыки»", "Manage it in the Music app.", "Управляйте ею в «Музыке»."},
    {"Mail", "Почта", "Delete old messages with large attachments in Mail; do not delete these files.",
     "Удаляйте старые письма с крупными вложениями в «Почте»; файлы здесь не трогайте."},
    {"Messages attachments", "Вложения «Сообщений»",
     "Messages attachments copied from a Mac: review them on that Mac.",
     "Вложения «Сообщений», перенесённые с Mac: просмотрите их на том Mac."},
    {"iCloud Drive", "iCloud Drive",
     "A Mac's iCloud Drive folder: deleting here deletes it from iCloud on all devices once that Mac syncs. To "
     "free space keep it in iCloud and remove the download on that Mac.",
     "Папка iCloud Drive с Mac: удаление здесь удалит файл из iCloud на всех устройствах, когда тот Mac "
     "синхронизируется. Чтобы освободить место, оставьте его в iCloud и удалите загруженную копию на том Mac."},
    {"Cloud drive (Google Drive, OneDrive, Dropbox…)", "Облачный диск (Google Диск, OneDrive, Dropbox…)",
     "Deleting here deletes it in the cloud. Free space with the provider's online-only / stream setting.",
     "Удаление здесь удаляет файл в облаке. Место освобождайте настройкой «только онлайн» / потоковой передачей у "
     "самого сервиса."},
    {"App data (sandboxed apps)", "Данные программ (песочница)",
     "Each app keeps its documents, chats and settings here. Clear them inside the app, or remove the whole app "
     "with Uninstall.",
     "Здесь документы, переписки и настройки программ. Очищайте их в самой программе или удалите программу "
     "целиком через «Удалить программу»."},
    {"App data", "Данные программ", "Settings and data of apps; removed together with the app by Uninstall.",
     "Настройки и данные программ; удаляются вместе с программой через «Удалить программу»."},
    {"Settings and system data of your account", "Настройки и системные данные вашей учётной записи",
     "Do not delete by hand.", "Вручную не удаляйте."},
    {"Virtual machine disk", "Диск виртуальной машины",
     "Delete the virtual machine in its app (VMware, UTM, Parallels, Docker), not the file.",
     "Удаляйте виртуальную машину в её программе (VMware, UTM, Parallels, Docker), а не файл."},
    {"Protected app", "Защищённая программа", "Cannot be removed.", "Удалить нельзя."},
    {"App", "Программа", "Not needed any more? Remove it with its files: Uninstall.",
     "Больше не нужна? Удалите вместе с её файлами: «Удалить программу»."},
    {"Apps", "Программы", "Remove the ones you do not use with Uninstall.",
     "Ненужные удаляйте через «Удалить программу»."},
    {"A Mac's disk index", "Служебный индекс диска Mac", "Kept by the Mac this disk belongs to.",
     "Этим управляет Mac, которому принадлежит диск."},
    {"Backups of a Mac", "Резервные копии Mac", "A Mac's backups: delete old ones from that Mac, never by hand here.",
     "Резервные копии с Mac: старые удаляйте с того Mac, не вручную здесь."},
    {"Data of a command-line tool (hidden folder)", "Данные программы командной строки (скрытая папка)",
     "Settings, history and downloads of a tool such as an AI agent or a package manager. Clear it with the tool's "
     "own commands.",
     "Настройки, история и загрузки инструмента — ИИ-агента, менеджера пакетов. Очищайте его собственными "
     "командами."},
    {"Database or library of an app (DEVONthink, Lightroom, Final Cut…)",
     "База или библиотека программы (DEVONthink, Lightroom, Final Cut…)",
     "Never delete files inside; delete items in the app, or move the whole library with the app's help.",
     "Ничего не удаляйте внутри; удаляйте записи в самой программе или переносите библиотеку целиком по её "
     "инструкции."},
    {"Installer", "Установщик", "Once the app is installed the installer can go; download it again if needed.",
     "После установки установщик можно удалить; при необходимости скачайте заново."},
    {"Downloads", "Загрузки", "Your downloads: sort them and delete what you no longer need.",
     "Ваши загрузки: разберите и удалите ненужное."},
    {"Your files", "Ваши файлы", "Yours to decide: keep, move to another drive or delete.",
     "Решать вам: оставить, перенести на другой диск или удалить."},
};

// A cache folder relative to the home, with its name in both languages. It has no advice field
// because all rows share one text.
struct DeveloperCache {
    const char* folder;
    const char* what;
    const char* whatRu;
};

// Tested before the general rules, so these folders get a specific name and count as safe. Without
// its row ~/.npm would be the data of a command-line tool, to be reviewed, and Xcode's DerivedData
// would get the general text for build folders.
constexpr DeveloperCache developerCaches[] = {
    {"Library/Developer/Xcode/DerivedData", "Xcode build data", "Данные сборки Xcode"},
    {"Library/Developer/CoreSimulator/Caches", "Simulator caches", "Кэши симуляторов"},
    {"Library/Developer/Xcode/iOS DeviceSupport", "iOS device symbols", "Символы устройств iOS"},
    {"Library/Developer/Xcode/watchOS DeviceSupport", "watchOS device symbols", "Символы устройств watchOS"},
    {".npm", "npm cache", "Кэш npm"},
    {".gradle/caches", "Gradle caches", "Кэши Gradle"},
    {".cache", "Tool caches", "Кэши инструментов"},
    {".cargo/registry", "Rust packages", "Пакеты Rust"},
    {"go/pkg/mod", "Go modules", "Модули Go"},
    {".m2/repository", "Maven packages", "Пакеты Maven"},
    {".pub-cache", "Dart packages", "Пакеты Dart"},
    {".cocoapods", "CocoaPods specs", "Спецификации CocoaPods"},
};

// Shared by all rows of developerCaches, whose action is the cleanup.
constexpr const char* developerCacheHow = "Rebuilt or downloaded again when needed. Remove in Clean up.";
constexpr const char* developerCacheHowRu = "Пересоберётся или скачается заново. Удаляется в «Очистке».";

// Finds the texts by comparing characters, not pointers. A name without a row still gives a kind,
// with the English name in both languages and empty advice, so a misspelt name shows up as missing
// advice and not as an error.
Kind make(const char* what, Safety safety, Action action) {
    for (const Texts& t : texts) {
        if (std::string_view(t.what) == what) return Kind{safety, t.what, t.whatRu, t.how, t.howRu, std::move(action)};
    }
    return Kind{safety, what, what, "", "", std::move(action)};
}


std::string extensionOf(const std::string& name) {
    std::size_t dot = name.rfind('.');
    // No dot, or only a leading one, means no extension: ".npm" gives "", "Disk.ISO" gives "iso",
    // "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0) return "";
    std::string ext = name.substr(dot + 1);
    // Takes unsigned char because tolower is undefined for negative values, which the bytes of a
    // non-English name can be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Whole and case-sensitive comparison: extensions arrive in lower case, but folder names are
// matched as written.
template <std::size_t N> bool oneOf(std::string_view value, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool endsWith(std::string_view text, std::string_view end) { return text.ends_with(end); }

// An application's install root under /opt (AppRoots' folder rules).
bool isInstallRoot(const std::string& path) {
    // For "/opt/tool" the question is asked about "/opt/tool/bin", and only the answer "/opt/tool"
    // counts. A folder above an install root or inside one therefore does not pass as the
    // application.
    if (!path.starts_with("/opt/")) return false;
    std::optional<std::string> root = AppRoots::rootOf(path + "/bin");
    return root && *root == path;
}

// Empty when the property list cannot be read or lacks the key; appKind then judges the empty id.
std::string bundleIdentifier(const std::string& path) {
    if (std::optional<std::map<std::string, std::string>> plist = PropertyList::texts(path + "/Contents/Info.plist")) {
        if (auto it = plist->find("CFBundleIdentifier"); it != plist->end()) return it->second;
    }
    return "";
}

// The desktop file id of the application installed at `root`.
std::string desktopID(const std::string& root) {
    // Asks with a path inside the root's bin folder. The answer counts only if it names this same
    // root, so the id of another application is not taken for this one.
    std::optional<AppRoots::App> app = AppRoots::shared().current()->appFor(root + "/bin/x", 0);
    return app && app->root == root && app->id ? *app->id : "";
}

// Shared by macOS bundles and Linux install roots, which differ only in where their id comes from.
// A protected one gets no action at all, so no uninstall is offered for it.
Kind appKind(const std::string& path, const std::string& id) {
    if (Uninstall::isProtectedBundleID(id)) return make("Protected app", Safety::keep, Action::none());
    return make("App", Safety::review, Action::uninstall(path));
}

}  // namespace

// Goes through the rules from top to bottom, and the first match decides. Narrow places therefore
// stand before the broad ones that contain them: ~/Library/Caches is a safe cache only because it
// is tested before ~/Library, which is to be kept. When adding a rule, check which earlier ones
// already take its paths and which later ones it would take paths from.
Kind kind(const std::string& path, const std::string& home) {
    const DiskPlaces::Places& places = DiskPlaces::of(home);
    const std::string& H = home;
    const std::string name = DiskPlaces::lastComponent(path);
    // In lower case, unlike `name`, so rules by extension ignore case and rules by name do not.
    const std::string ext = extensionOf(name);
    auto in = [&](const std::string& folder) { return under(path, folder); };
    auto reveal = [&] { return Action::reveal(path); };

    // Compared as a whole, so only the entry itself matches, not paths below it.
    if (path == systemEntryPath) return make(texts[0].what, Safety::keep, Action::settings(storagePane));
    // The trash inside the data folder must be caught here, since the later rule for that folder
    // would mark it as app data to keep. ".Trashes" is matched by name and so on any volume.
    if (in(H + "/.Trash") || name == ".Trashes" || in(places.data + "/Trash")) {
        return make("Trash", Safety::safe, reveal());
    }
    // ~/.cache is among these rows, so it is named "Tool caches"; the cache rule after the loop
    // covers a cache folder set to another place.
    for (const DeveloperCache& row : developerCaches) {
        if (in(H + "/" + row.folder)) {
            return Kind{Safety::safe, row.what, row.whatRu, developerCacheHow, developerCacheHowRu, Action::cleanup()};
        }
    }
    if (in(H + "/Library/Caches") || in(places.cache)) return make("Cache", Safety::safe, Action::cleanup());
    if (in(H + "/Library/Logs")) return make("Logs", Safety::safe, reveal());
    static constexpr std::array<std::string_view, 4> buildFolders{"node_modules", ".build", "DerivedData", "Pods"};
    // Matches by name wherever the folder lies, but only the folder itself: ~/site/node_modules is
    // a build folder, while a file in it goes on to the later rules.
    if (oneOf(name, buildFolders)) return make("Build folder of a project", Safety::safe, Action::cleanup());
    // Lies inside Application Support, so it must come before that folder's rule, which would turn
    // review into keep.
    if (in(H + "/Library/Application Support/MobileSync")) return make("iPhone and iPad backups", Safety::review, reveal());
    // This rule and the next are exceptions to ~/Library, which as a whole is to be kept.
    if (in(H + "/Library/Developer/Xcode/Archives")) return make("Xcode archives", Safety::review, reveal());
    if (in(H + "/Library/Developer/CoreSimulator/Devices")) return make("Simulator devices", Safety::review, reveal());
    if (endsWith(name, ".photoslibrary")) return make("Photos library", Safety::keep, reveal());
    if (in(H + "/Music/Music") || in(H + "/Music/iTunes")) return make("Music library", Safety::keep, reveal());
    // Mail and the three rules after it would also be kept as part of ~/Library; standing here
    // they get their own advice and, apart from the cloud drives, a settings action.
    if (in(H + "/Library/Mail")) return make("Mail", Safety::keep, Action::settings(storagePane));
    if (in(H + "/Library/Messages")) return make("Messages attachments", Safety::keep, Action::settings(storagePane));
    if (in(H + "/Library/Mobile Documents")) return make("iCloud Drive", Safety::keep, Action::settings(accountPane));
    if (in(H + "/Library/CloudStorage")) {
        return make("Cloud drive (Google Drive, OneDrive, Dropbox…)", Safety::keep, reveal());
    }
    // ~/.var holds nothing but the sandboxed apps' folders under ~/.var/app.
    if (in(H + "/Library/Containers") || in(H + "/Library/Group Containers") || in(H + "/.var") || in(H + "/snap")) {
        return make("App data (sandboxed apps)", Safety::keep, reveal());
    }
    // Must come before the next rule: the data folder usually is ~/.local/share, which ~/.local
    // would take as settings. The difference matters to the advice list, which opens settings
    // folders but lists app data as a whole.
    if (in(H + "/Library/Application Support") || in(places.data)) return make("App data", Safety::keep, reveal());
    // Takes the configuration and state folders before the rule for hidden folders in the home,
    // which would offer them for review.
    if (in(H + "/Library") || in(H + "/.local") || in(places.config) || in(places.state)) {
        return make("Settings and system data of your account", Safety::keep, reveal());
    }
    static constexpr std::array<std::string_view, 7> machines{"vmwarevm", "utm", "pvm", "vbox", "qcow2", "vdi", "vmdk"};
    // Reached only outside the places above: a Docker.raw under ~/Library/Containers is already
    // app data to keep.
    if (oneOf(ext, machines) || name == "Docker.raw") return make("Virtual machine disk", Safety::review, reveal());
    // Only bundles in the applications folders count as apps. A ~/Downloads/Tool.app goes on and
    // ends as a download, with no uninstall action.
    if (endsWith(path, ".app") && (path.starts_with("/Applications/") || in(H + "/Applications"))) {
        // The property list is read only once the path has passed as a bundle, so other paths cost
        // no file access here.
        return appKind(path, bundleIdentifier(path));
    }
    if (isInstallRoot(path)) return appKind(path, desktopID(path));
    // Exact paths only, for the folders as a whole; what lies in them is judged by the other
    // rules.
    if (path == "/Applications" || path == H + "/Applications" || path == "/opt") {
        return make("Apps", Safety::review, reveal());
    }
    static constexpr std::array<std::string_view, 3> indexes{".Spotlight-V100", ".fseventsd", ".DocumentRevisions-V100"};
    if (oneOf(name, indexes)) return make("A Mac's disk index", Safety::keep, Action::none());
    // The folder name must match exactly, while the two extensions match in any case.
    if (name == "Backups.backupdb" || ext == "backup" || ext == "sparsebundle") {
        return make("Backups of a Mac", Safety::keep, reveal());
    }
    // Takes what is left of the hidden entries in the home, at any depth: ~/.tool/image.iso is
    // tool data here and never reaches the installer rule.
    if (path.starts_with(H + "/.") && !in(H + "/.Trash")) {
        return make("Data of a command-line tool (hidden folder)", Safety::review, reveal());
    }
    static constexpr std::array<std::string_view, 6> libraries{"dtbase2", "dtsparse", "lrcat",
                                                               "fcpbundle", "logicx", "aplibrary"};
    // Stands before the downloads rule, so a library lying in ~/Downloads is still one to keep.
    if (oneOf(ext, libraries)) {
        return make("Database or library of an app (DEVONthink, Lightroom, Final Cut…)", Safety::keep, reveal());
    }
    static constexpr std::array<std::string_view, 5> installers{"dmg", "pkg", "mpkg", "xip", "iso"};
    // A package inside a bundle belongs to that app and must not be offered as safe to delete.
    // Elsewhere the file type wins over the folder: ~/Downloads/setup.dmg is a safe installer,
    // while ~/Downloads/notes.pdf goes on to be a download for review.
    if (oneOf(ext, installers) && path.find(".app/") == std::string::npos) {
        return make("Installer", Safety::safe, reveal());
    }
    // The configured downloads folder is optional and is tested before it is used; ~/Downloads
    // counts either way.
    if (in(H + "/Downloads") || (places.downloads && in(*places.downloads))) {
        return make("Downloads", Safety::review, reveal());
    }
    // What no rule claims is taken as the owner's own and left for review, never called safe. The
    // advice and growth code looks inside folders of this kind.
    return make("Your files", Safety::review, reveal());
}

// Gathers the Russian texts of both tables and the shared cache advice. A further Russian text
// kept outside the tables has to be added here by hand, as developerCacheHowRu is.
std::vector<std::string> kindTextsRu() {
    std::vector<std::string> out{developerCacheHowRu};
    for (const Texts& t : texts) out.insert(out.end(), {t.whatRu, t.howRu});
    for (const DeveloperCache& row : developerCaches) out.emplace_back(row.whatRu);
    return out;
}

}  // namespace DiskUsage
