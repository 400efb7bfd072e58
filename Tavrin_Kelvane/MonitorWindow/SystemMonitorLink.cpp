/*
 * Finds an installed system monitor through its desktop file and starts it as a detached process.
 * command() goes through the known ids and returns the words of the first usable Exec line; open()
 * runs the first word with the others as arguments, or returns false when nothing was found.
 */
#include "Tavrin_Kelvane/MonitorWindow/SystemMonitorLink.hpp"

#include "Platform/AppRoots.hpp"
#include "Platform/DesktopEntry.hpp"

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace SystemMonitorLink {

namespace {

std::optional<std::string> readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Matches codes such as %U or %f, which stand for files or links; none are passed here, so
// command() drops them.
bool isFieldCode(const std::string& word) { return word.size() == 2 && word[0] == '%'; }

}  // namespace

const std::vector<std::string>& knownEntries() {
    // The order is the preference: an earlier id wins over a later one in whichever folder it is
    // found.
    static const std::vector<std::string> ids{"gnome-system-monitor",        "org.gnome.SystemMonitor",
                                              "org.kde.plasma-systemmonitor", "org.kde.ksysguard",
                                              "xfce4-taskmanager",           "mate-system-monitor",
                                              "lxtask"};
    return ids;
}

std::optional<std::vector<std::string>> command(const std::vector<std::string>& applicationFolders,
                                                const std::string& root) {
    for (const std::string& id : knownEntries()) {
        for (const std::string& folder : applicationFolders) {
            // Joining an absolute path would discard root, so the leading slash is removed first:
            // root "/r" and "/usr/share/applications" give "/r/usr/share/applications".
            const std::filesystem::path file = std::filesystem::path(root) / std::filesystem::path(folder).relative_path() /
                                               (id + ".desktop");
            const std::optional<std::string> text = readText(file);
            // A missing file moves on to the next folder, whereas the breaks below give up this id
            // and go on to the next one.
            if (!text) continue;
            const std::optional<DesktopEntry::Entry> entry = DesktopEntry::parse(*text);
            // The first folder with the id decides, as for any desktop file id.
            if (!entry || entry->hidden || !entry->exec) break;
            std::vector<std::string> words;
            for (std::string& word : DesktopEntry::execWords(*entry->exec))
                if (!isFieldCode(word)) words.push_back(std::move(word));
            if (words.empty()) break;
            return words;
        }
    }
    return std::nullopt;
}

bool open() {
    const std::optional<std::vector<std::string>> found = command(AppRoots::Places::system().applicationFolders);
    if (!found) return false;
    QStringList arguments;
    // Starts at 1 because the first word is the program. command() does not return an empty list,
    // so front() is valid.
    for (std::size_t i = 1; i < found->size(); ++i) arguments << QString::fromStdString((*found)[i]);
    return QProcess::startDetached(QString::fromStdString(found->front()), arguments);
}

}  // namespace SystemMonitorLink
