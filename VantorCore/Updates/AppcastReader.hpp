#pragma once
// Reads an appcast (the RSS document of apps that update themselves through one) into
// its items: the versions and links of each release, as written. It knows nothing of
// version order or systems.

#include "Platform/XmlEvents.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AppUpdates {

class AppcastReader : public XmlEvents::Handler {
public:
    struct Item {
        std::string build;                    // "sparkle:version"; empty until one is seen
        std::optional<std::string> short_;    // "sparkle:shortVersionString"
        std::optional<std::string> notes;     // "sparkle:releaseNotesLink"
        std::optional<std::string> minimumOS; // "sparkle:minimumSystemVersion"
        bool onChannel = false;               // names a channel (beta and the like)
        friend bool operator==(const Item&, const Item&) = default;
    };

    // The finished items in the order their closing tags came.
    const std::vector<Item>& items() const { return items_; }

    void start(std::string_view name, const std::vector<std::pair<std::string_view, std::string_view>>& attributes) override;
    void text(std::string_view data, bool inCdata) override;
    void end(std::string_view name) override;

private:
    std::vector<Item> items_;
    std::optional<Item> item_;
    std::string text_;
};

// The items of an appcast; none when the document is not well-formed.
std::optional<std::vector<AppcastReader::Item>> appcastItems(std::string_view document);

}  // namespace AppUpdates
