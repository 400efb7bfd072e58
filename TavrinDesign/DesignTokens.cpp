/*
 * Maps each product and reading size to its constants through switches without a default case; the
 * return after each switch answers only for a value outside the enum.
 */
#include "TavrinDesign/DesignTokens.hpp"

#include <array>

namespace TavrinDesign::TavrinTokens {

namespace {
// A new product has to be listed here as well as in the switches, or appFromRawValue never finds
// it. The array lives as long as the program, so the span from allApps stays valid.
constexpr std::array apps{App::kelvane};
}

std::optional<App> appFromRawValue(std::string_view raw) {
    for (const App app : apps) {
        if (rawValue(app) == raw) return app;
    }
    return std::nullopt;
}

std::string_view rawValue(App app) {
    switch (app) {
        case App::kelvane: return "kelvane";
    }
    return {};
}

std::span<const App> allApps() { return apps; }

AdaptiveColor accent(App app) {
    switch (app) {
        case App::kelvane: return {0.0392, 0.5176, 1.0, 0.0392, 0.4353, 0.8784};
    }
    return {};
}

double points(Reading size) {
    switch (size) {
        case Reading::xl: return 64;
        case Reading::l: return 44;
        case Reading::m: return 30;
        case Reading::s: return 20;
    }
    return 30;
}

TextStyle textStyle(Reading size) {
    switch (size) {
        case Reading::xl:
        case Reading::l: return TextStyle::largeTitle;
        case Reading::m: return TextStyle::title;
        case Reading::s: return TextStyle::title3;
    }
    return TextStyle::title;
}

}  // namespace TavrinDesign::TavrinTokens
