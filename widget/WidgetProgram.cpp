#include "widget/WidgetProgram.hpp"

#include "widget/LoadWidget.hpp"
#include "widget/WidgetInstance.hpp"
#include "widget/WidgetWindow.hpp"

#include <QApplication>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace WidgetProgram {

namespace {

constexpr const char* usage = "usage: tavrin-widget --family small|medium|large";

std::optional<LoadWidget::Family> familyOf(const std::vector<std::string>& arguments) {
    std::optional<std::string> word;
    if (arguments.size() == 2 && arguments[0] == "--family")
        word = arguments[1];
    else if (arguments.size() == 1 && arguments[0].starts_with("--family="))
        word = arguments[0].substr(9);
    if (!word) return std::nullopt;
    return LoadWidget::family(*word);
}

// Whether an X server answers at $DISPLAY.
bool xDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    xcb_connection_t* connection = xcb_connect(name, nullptr);
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    return ok;
}

}  // namespace

int run(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::optional<LoadWidget::Family> family = familyOf(arguments);
    if (!family) {
        std::cerr << usage << '\n';
        return 2;
    }
    if (!xDisplay()) {
        std::cerr << "tavrin-widget: no display\n";
        return 1;
    }
    std::optional<WidgetInstance> instance = WidgetInstance::take(*family, ::getuid());
    if (!instance) {
        std::cerr << "tavrin-widget: the " << LoadWidget::rawValue(*family) << " widget is already shown\n";
        return 0;
    }
    // The desktop hints are X properties: the toolkit runs on the X display even where a
    // Wayland compositor offers its own.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The application it starts on a click is never waited for.
    std::signal(SIGCHLD, SIG_IGN);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    WidgetWindow window(*family, std::move(*instance));
    window.present();
    return app.exec();
}

}  // namespace WidgetProgram
