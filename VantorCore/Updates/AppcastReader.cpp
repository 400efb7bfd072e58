/*
 * The XML parser drives the reader through start, text and end calls. Text gathers in one buffer,
 * and a closing tag stores it in the open item; the closing "item" tag moves that item to the
 * finished list. Elements outside an item are ignored.
 */
#include "VantorCore/Updates/AppcastReader.hpp"

namespace AppUpdates {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

void AppcastReader::start(std::string_view name, const std::vector<std::pair<std::string_view, std::string_view>>& attributes) {
    // Every opening and closing tag empties the buffer, so a value is just the text since the last
    // tag.
    text_.clear();
    if (name == "item") {
        item_ = Item{};  // an item still open is dropped
        return;
    }
    // The enclosure's attributes and the elements of the same name fill the same fields, so
    // whichever comes later in the item wins.
    if (name != "enclosure" || !item_ || attributes.empty()) return;
    for (const auto& [key, value] : attributes)
        if (key == "sparkle:version") item_->build = std::string(value);
    for (const auto& [key, value] : attributes)
        if (key == "sparkle:shortVersionString") item_->short_ = std::string(value);
}

void AppcastReader::text(std::string_view data, bool inCdata) {
    // CDATA is left out, so an element holding nothing else counts as empty.
    if (!inCdata) text_.append(data);
}

void AppcastReader::end(std::string_view name) {
    const std::string value(trimmed(text_));
    text_.clear();
    if (name == "item") {
        if (item_) items_.push_back(std::move(*item_));
        item_.reset();
        return;
    }
    if (!item_) return;
    // An empty element does not overwrite a value already read, for instance from the enclosure.
    if (!value.empty()) {
        if (name == "sparkle:version") item_->build = value;
        else if (name == "sparkle:shortVersionString") item_->short_ = value;
        else if (name == "sparkle:releaseNotesLink") item_->notes = value;
        else if (name == "sparkle:minimumSystemVersion") item_->minimumOS = value;
        else if (name == "sparkle:channel") item_->onChannel = true;
    } else if (name == "sparkle:channel") {
        // The channel's name is not kept, so even an empty element sets the flag.
        item_->onChannel = true;
    }
}

std::optional<std::vector<AppcastReader::Item>> appcastItems(std::string_view document) {
    AppcastReader reader;
    // When parsing fails, the items finished up to then are dropped too. A document that parses
    // but has no items gives an empty list instead.
    if (!XmlEvents::parse(document, reader)) return std::nullopt;
    return reader.items();
}

}  // namespace AppUpdates
