#include "Tavrin_Kelvane/Windows/RevealItem.hpp"

#include "Platform/FileViewer.hpp"
#include "Platform/SecretService.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <filesystem>

void revealItem(const std::string& path, const std::string& busAddress) {
    try {
        FileViewer::showItems(busAddress, {path});
        return;
    } catch (const FileViewer::FileViewerError&) {
        // No file manager on the bus: the folder that holds the item is the next best.
    }
    const std::string parent = std::filesystem::path(path).parent_path().string();
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(parent.empty() ? path : parent)));
}

void revealItem(const std::string& path) { revealItem(path, SecretService::sessionBusAddress()); }
