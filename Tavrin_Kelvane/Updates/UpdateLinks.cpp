/*
 * Opens web links and starts applications for the updates view. A link passes the https test
 * before it reaches the desktop's opener. An application goes from its folder to a matching
 * desktop entry, from that entry's Exec line to a list of words, and from there to a detached
 * process.
 */
#include "Tavrin_Kelvane/Updates/UpdateLinks.hpp"

#include "Platform/AppRoots.hpp"
#include "Platform/DesktopEntry.hpp"
#include "Platform/Files.hpp"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <filesystem>

namespace UpdateLinks {

namespace fs = std::filesystem;

namespace {

// Compares whole elements of the normalised text without resolving symbolic links: /opt/app2 is
// not within /opt/app. A folder written as /opt/app/ ends in an empty element, which the second
// test accepts.
bool within(const fs::path& path, const fs::path& folder) {
    const fs::path p = path.lexically_normal();
    const fs::path f = folder.lexically_normal();
    const auto [end, rest] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return end == f.end() || (std::next(end) == f.end() && end->empty());
}

}  // namespace

std::optional<std::string> httpsOnly(const std::optional<std::string>& link) {
    if (!link) return std::nullopt;
    // Strict parsing rejects a malformed address instead of repairing it. QUrl gives the scheme in
    // lower case, so HTTPS passes too.
    const QUrl url(QString::fromStdString(*link), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) return std::nullopt;
    return link;
}

bool open(const std::optional<std::string>& link) {
    const std::optional<std::string> address = httpsOnly(link);
    return address && QDesktopServices::openUrl(QUrl(QString::fromStdString(*address), QUrl::StrictMode));
}

std::vector<std::string> command(const std::string& exec) {
    std::vector<std::string> words;
    for (std::string word : DesktopEntry::execWords(exec)) {
        // A word that is just a field code goes whole; "%%" is let through and becomes "%" below.
        if (word.size() == 2 && word[0] == '%' && word[1] != '%') continue;
        std::string kept;
        // For example "--file=%f" becomes "--file=", "100%%" becomes "100%", and a single "%" at
        // the end of a word stays. A word left empty, such as "%f%u", is dropped.
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '%' && i + 1 < word.size()) {
                if (word[i + 1] == '%') kept += '%';
                ++i;  // a field code inside a word goes
                continue;
            }
            kept += word[i];
        }
        if (!kept.empty()) words.push_back(kept);
    }
    return words;
}

std::optional<std::vector<std::string>> commandFor(const std::string& appPath, const std::vector<std::string>& folders) {
    std::error_code error;
    for (const std::string& folder : folders) {
        // Errors go to the error code instead of being thrown, so a missing folder or a failed
        // step ends the scan of that folder and the next one is tried.
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().extension() != ".desktop") continue;
            const std::optional<std::string> text = Files::readRegular(it->path(), 64 * 1024);
            if (!text) continue;
            const std::optional<DesktopEntry::Entry> entry = DesktopEntry::parse(*text);
            if (!entry || !entry->exec || entry->hidden) continue;
            const std::optional<std::string> program = DesktopEntry::program(*entry->exec);
            // A bare program name says nothing about its folder, so such an entry counts only if
            // its own file lies inside appPath.
            const bool starts = (program && fs::path(*program).is_absolute() && within(*program, appPath)) ||
                                within(it->path(), appPath);
            if (!starts) continue;
            std::vector<std::string> words = command(*entry->exec);
            // An entry whose Exec leaves no words is passed over, so a returned command has at
            // least its program.
            if (!words.empty()) return words;
        }
        error.clear();
    }
    return std::nullopt;
}

bool startApp(const std::string& appPath) {
    std::vector<std::string> folders = AppRoots::Places::system().applicationFolders;
    // The application's own folder comes last, so a matching entry in the system's folders wins.
    folders.push_back((fs::path(appPath) / "share/applications").string());
    const std::optional<std::vector<std::string>> words = commandFor(appPath, folders);
    if (!words) return false;
    QStringList arguments;
    // Starts at 1 because word 0 is the program itself.
    for (std::size_t i = 1; i < words->size(); ++i) arguments << QString::fromStdString((*words)[i]);
    return QProcess::startDetached(QString::fromStdString(words->front()), arguments);
}

}  // namespace UpdateLinks
