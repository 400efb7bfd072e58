#pragma once
// The saved arrangement of the terminal windows: each window's frame, its tab group and
// its tree of split panes, each pane naming the session it shows. Kept as JSON under
// `terminalLayout` in the settings document; Qt-free.

#include "Platform/UserDefaults.hpp"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct TerminalLayout {
    struct Node;
    struct Pane {
        std::string session;
        std::optional<std::string> profile;
        bool operator==(const Pane&) const = default;
    };
    struct Split {
        bool vertical = true;  // side by side, `first` on the left
        double ratio = 0.5;    // share of the split's extent taken by `first`
        std::shared_ptr<const Node> first;
        std::shared_ptr<const Node> second;
        bool operator==(const Split& other) const;
    };
    // Immutable; a split owns its two children.
    struct Node {
        std::variant<Pane, Split> value;
        bool operator==(const Node&) const = default;

        static Node pane(std::string session, std::optional<std::string> profile = std::nullopt);
        static Node split(bool vertical, double ratio, Node first, Node second);

        // Without the panes whose session is not in `sessions`: a split that loses one side
        // is the other side; nothing when no pane is left.
        std::optional<Node> pruned(const std::set<std::string>& sessions) const;
    };
    // A frame in screen pixels, origin at the top left as the toolkit places windows.
    struct Frame {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Frame&) const = default;
    };
    struct Window {
        std::string frame;  // "{{x, y}, {width, height}}"
        std::int64_t group = 0;
        Node root;
        bool operator==(const Window&) const = default;
    };

    std::vector<Window> windows;
    bool operator==(const TerminalLayout&) const = default;

    static constexpr const char* key = "terminalLayout";

    std::string encoded() const;
    // Nothing when the text is not a layout: any missing or mistyped key, or a node with
    // none or both of "pane" and "split", spoils the whole of it.
    static std::optional<TerminalLayout> decode(std::string_view json);

    // The stored layout; nothing when absent or unreadable (left as it is).
    static std::optional<TerminalLayout> load(const UserDefaults& defaults);
    // Replaces the stored layout whole. Throws DefaultsError.
    void save(UserDefaults& defaults) const;

    static std::string frameText(const Frame& frame);
    // Four numbers in the form frameText writes (blanks around them allowed); zeros for
    // anything else.
    static Frame frameFromText(std::string_view text);
};
