/*
 * Finds an icon by way of a desktop entry: first the entry is located and parsed, then the icon it
 * names is looked for in given folders and in the theme. appIcon() ends at a drawn generic icon
 * when that fails, while releaseIcon() answers none and leaves the choice to its caller.
 */
#include "Tavrin_Kelvane/Suggestions/AppIcon.hpp"

#include "Platform/AppRoots.hpp"
#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Palette.hpp"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

#include <filesystem>

namespace {

constexpr std::uint64_t largestDesktopFile = 256 * 1024;

// None both when the file cannot be read within the limit and when its text does not parse.
std::optional<DesktopEntry::Entry> entryAt(const std::filesystem::path& file) {
    std::optional<std::string> text = Files::readRegular(file.string(), largestDesktopFile);
    return text ? DesktopEntry::parse(*text) : std::nullopt;
}

// The entry that describes the app: an AppImage's own, else the one of its id.
std::optional<DesktopEntry::Entry> entryOf(const std::string& bundlePath, const std::optional<std::string>& bundleID) {
    // AppImages are mounted under this prefix while they run, with their desktop entry at the top
    // of the mount.
    if (bundlePath.rfind("/tmp/.mount_", 0) == 0) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(bundlePath, error), end; !error && it != end; it.increment(error)) {
            // The first .desktop file met decides, even if it gives no entry; only a folder
            // without one goes on to the id.
            if (it->path().extension() == ".desktop") return entryAt(it->path());
        }
    }
    // An id with a slash would name a path rather than a file directly in the folder, so it has no
    // entry.
    if (!bundleID || bundleID->find('/') != std::string::npos) return std::nullopt;
    for (const std::string& folder : AppRoots::Places::system().applicationFolders) {
        // A file that is absent or does not parse lets the next folder try, so the order of the
        // folders is their rank.
        if (auto entry = entryAt(std::filesystem::path(folder) / (*bundleID + ".desktop"))) return entry;
    }
    return std::nullopt;
}

// The icon an entry names: a file by its path, else a picture of that name in one of
// `folders` (each ending in '/'), else the theme's icon of that name.
std::optional<QIcon> iconNamed(const std::optional<DesktopEntry::Entry>& entry, const QStringList& folders) {
    if (!entry || !entry->icon || entry->icon->empty()) return std::nullopt;
    const QString name = QString::fromStdString(*entry->icon);
    // An absolute path is final: when its file is gone, neither the folders nor the theme are
    // asked.
    if (name.startsWith('/')) return QFileInfo(name).isFile() ? std::optional<QIcon>(QIcon(name)) : std::nullopt;
    // Each folder is tried with both suffixes before the next, so a .png in the first folder comes
    // before an .svg in the second.
    for (const QString& folder : folders)
        for (const char* suffix : {".svg", ".png"})
            if (QFileInfo(folder + name + suffix).isFile()) return QIcon(folder + name + suffix);
    // An unknown name gives a null icon, turned into none so that callers can fall back.
    QIcon themed = QIcon::fromTheme(name);
    return themed.isNull() ? std::nullopt : std::optional<QIcon>(themed);
}

}  // namespace

QIcon appIcon(const std::string& bundlePath, const std::optional<std::string>& bundleID) {
    // An AppImage keeps the picture its entry names at the top of its mount folder.
    if (std::optional<QIcon> named = iconNamed(entryOf(bundlePath, bundleID), {QString::fromStdString(bundlePath) + '/'}))
        return *named;
    return genericAppIcon();
}

// The folders run from scalable through 256, 128 and 64 pixels to pixmaps, so the picture that
// scales best is found first. They serve only an icon given by name, and the theme is still asked
// after them.
std::optional<QIcon> releaseIcon(const std::string& folder, const std::string& fileName) {
    QStringList folders;
    for (const char* place : {"/share/icons/hicolor/scalable/apps/", "/share/icons/hicolor/256x256/apps/",
                              "/share/icons/hicolor/128x128/apps/", "/share/icons/hicolor/64x64/apps/",
                              "/share/pixmaps/"})
        folders << QString::fromStdString(folder) + place;
    return iconNamed(entryAt(std::filesystem::path(folder) / "share/applications" / (fileName + ".desktop")), folders);
}

QIcon genericAppIcon() {
    using namespace TavrinDesign;
    QIcon icon;
    for (const int side : {22, 44, 88}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = side;
        QPainterPath tile;
        tile.addRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.2, s * 0.2);
        // Both design colours are resolved for the light appearance, so the finished pixels do not
        // depend on the mode in use.
        painter.fillPath(tile, TavrinTokens::Palette::grey.resolved(Appearance::light));
        QPainterPath window;
        window.addRoundedRect(QRectF(s * 0.22, s * 0.26, s * 0.56, s * 0.48), s * 0.06, s * 0.06);
        painter.fillPath(window, Qt::white);
        painter.fillRect(QRectF(s * 0.22, s * 0.34, s * 0.56, s * 0.05),
                         TavrinTokens::accent(TavrinTokens::App::kelvane).resolved(Appearance::light));
        // Painting has to end before the pixmap is handed to the icon, as the painter would
        // otherwise still be active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
