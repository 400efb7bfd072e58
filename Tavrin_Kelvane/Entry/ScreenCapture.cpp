#include "Tavrin_Kelvane/Entry/ScreenCapture.hpp"

#include "Tavrin_Kelvane/Entry/DisplayPlatform.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <iostream>

namespace ScreenCapture {

namespace {

std::optional<int> number(const std::string& text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(text);
}

int capture(int& argc, char** argv, int display, const std::string& png) {
    DisplayPlatform::applyToEnvironment();
    QGuiApplication app(argc, argv);
    QList<QScreen*> screens = QGuiApplication::screens();
    // The primary display first, the others in the toolkit's order.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    if (display < 1 || display > screens.size()) {
        std::cerr << "tavrin-kelvane: no display " << display << '\n';
        return 1;
    }
    const QPixmap picture = screens[display - 1]->grabWindow(0);
    if (picture.isNull() || !picture.save(QString::fromStdString(png), "PNG")) {
        std::cerr << "tavrin-kelvane: the screen could not be captured\n";
        return 1;
    }
    return 0;
}

int shrink(int& argc, char** argv, int size, const std::string& png, const std::string& jpg) {
    // Pictures only: no display is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QImage image(QString::fromStdString(png));
    if (image.isNull()) {
        std::cerr << "tavrin-kelvane: " << png << " is not a picture\n";
        return 1;
    }
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!image.save(QString::fromStdString(jpg), "JPEG", 70)) {
        std::cerr << "tavrin-kelvane: " << jpg << " could not be written\n";
        return 1;
    }
    return 0;
}

}  // namespace

std::optional<int> run(int& argc, char** argv, const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    if (arguments[0] == "--screen-capture") {
        std::optional<int> display = arguments.size() == 3 ? number(arguments[1]) : std::nullopt;
        if (!display) {
            std::cerr << "usage: tavrin-kelvane --screen-capture N PNG\n";
            return 2;
        }
        return capture(argc, argv, *display, arguments[2]);
    }
    if (arguments[0] == "--screen-shrink") {
        std::optional<int> size = arguments.size() == 4 ? number(arguments[1]) : std::nullopt;
        if (!size || *size < 1) {
            std::cerr << "usage: tavrin-kelvane --screen-shrink SIZE PNG JPG\n";
            return 2;
        }
        return shrink(argc, argv, *size, arguments[2], arguments[3]);
    }
    return std::nullopt;
}

}  // namespace ScreenCapture
