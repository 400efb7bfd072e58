#pragma once
// The multiplexer's agent choices arranged for a menu: programs one by one, templates
// that share a prefix ("claude-opus", "claude-sonnet") grouped under it, the rest loose.

#include "VantorCore/Quillo/QuilloWire.hpp"

#include <string>
#include <vector>

struct QuilloAgentMenu {
    struct Item {
        QuilloAgent agent;
        std::string title;  // shown inside the group

        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Group {
        std::string name;
        std::vector<Item> items;

        friend bool operator==(const Group&, const Group&) = default;
    };

    std::vector<QuilloAgent> programs;
    std::vector<Group> groups;
    std::vector<QuilloAgent> loose;

    QuilloAgentMenu() = default;
    // Groups are made for prefixes (the text before a template's first "-", neither first
    // nor last) that two or more templates share; a program named like a group leads it.
    explicit QuilloAgentMenu(const std::vector<QuilloAgent>& agents);

    friend bool operator==(const QuilloAgentMenu&, const QuilloAgentMenu&) = default;
};
