/*
 * Turns window layouts, trees of panes and splits, into JSON and back, and keeps them under one
 * settings key. On reading, the helpers throw Unreadable at the first mismatch and decode turns
 * that into nullopt, so a caller gets a whole layout or none. Child nodes are const and shared
 * between copies, which is why pruned builds new splits instead of changing existing ones. Window
 * frames travel as text, with frameText and frameFromText converting between that and whole
 * numbers.
 */
#include "Tavrin_Kelvane/Terminals/TerminalLayout.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <stdexcept>

using nlohmann::json;

namespace {

struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Recurses through the tree, so both children of a split must be non-null. The single key names
// the kind: a pane without a profile becomes {"pane":{"session":"a"}}, with the profile key left
// out.
json nodeJson(const TerminalLayout::Node& node) {
    if (const auto* pane = std::get_if<TerminalLayout::Pane>(&node.value)) {
        json p = {{"session", pane->session}};
        if (pane->profile) p["profile"] = *pane->profile;
        return {{"pane", std::move(p)}};
    }
    const auto& split = std::get<TerminalLayout::Split>(node.value);
    return {{"split",
             {{"vertical", split.vertical}, {"ratio", split.ratio}, {"first", nodeJson(*split.first)},
              {"second", nodeJson(*split.second)}}}};
}

// The result refers into `object` and lives only as long as the document does.
const json& layoutMember(const json& object, const char* key) {
    if (!object.is_object()) throw Unreadable("not an object");
    auto found = object.find(key);
    if (found == object.end()) throw Unreadable(std::string("\"") + key + "\" is missing");
    return *found;
}

TerminalLayout::Node nodeFrom(const json& object) {
    if (!object.is_object()) throw Unreadable("a node is not an object");
    bool pane = object.contains("pane"), split = object.contains("split");
    // Equal means both keys or neither; a node must have exactly one.
    if (pane == split) throw Unreadable("Invalid number of keys found, expected one.");
    if (pane) {
        const json& p = object["pane"];
        const json& session = layoutMember(p, "session");
        if (!session.is_string()) throw Unreadable("session is not a text");
        std::optional<std::string> profile;
        // layoutMember has already established that `p` is an object. A null profile is accepted
        // and counts as no profile.
        auto found = p.find("profile");
        if (found != p.end() && !found->is_null()) {
            if (!found->is_string()) throw Unreadable("profile is not a text");
            profile = found->get<std::string>();
        }
        return TerminalLayout::Node::pane(session.get<std::string>(), profile);
    }
    const json& s = object["split"];
    const json& vertical = layoutMember(s, "vertical");
    const json& ratio = layoutMember(s, "ratio");
    // Whole numbers pass as a ratio too, so 1 is read as 1.0. The range of the ratio is not
    // checked here.
    if (!vertical.is_boolean() || !ratio.is_number()) throw Unreadable("split fields of the wrong kind");
    return TerminalLayout::Node::split(vertical.get<bool>(), ratio.get<double>(), nodeFrom(layoutMember(s, "first")),
                                       nodeFrom(layoutMember(s, "second")));
}

}  // namespace

bool TerminalLayout::Split::operator==(const Split& other) const {
    auto same = [](const std::shared_ptr<const Node>& a, const std::shared_ptr<const Node>& b) {
        // Compares the subtrees by value; a shared child is equal at once without descending, and
        // two null children also count as equal.
        return a == b || (a && b && *a == *b);
    };
    return vertical == other.vertical && ratio == other.ratio && same(first, other.first) && same(second, other.second);
}

TerminalLayout::Node TerminalLayout::Node::pane(std::string session, std::optional<std::string> profile) {
    return Node{Pane{std::move(session), std::move(profile)}};
}

TerminalLayout::Node TerminalLayout::Node::split(bool vertical, double ratio, Node first, Node second) {
    return Node{Split{vertical, ratio, std::make_shared<const Node>(std::move(first)),
                      std::make_shared<const Node>(std::move(second))}};
}

// Keeps only panes whose session is in `sessions`. A split that loses one side is replaced by the
// other: with A beside a split of B and C, and only A and C kept, the inner split becomes C and
// the outer one keeps its ratio. Nullopt means no pane was left.
std::optional<TerminalLayout::Node> TerminalLayout::Node::pruned(const std::set<std::string>& sessions) const {
    if (const auto* pane = std::get_if<Pane>(&value)) {
        if (sessions.count(pane->session)) return *this;
        return std::nullopt;
    }
    const auto& s = std::get<Split>(value);
    std::optional<Node> a = s.first->pruned(sessions), b = s.second->pruned(sessions);
    if (!a) return b;
    if (!b) return a;
    return split(s.vertical, s.ratio, std::move(*a), std::move(*b));
}

std::string TerminalLayout::encoded() const {
    json list = json::array();
    for (const Window& w : windows) list.push_back({{"frame", w.frame}, {"group", w.group}, {"root", nodeJson(w.root)}});
    return json{{"windows", std::move(list)}}.dump();
}

std::optional<TerminalLayout> TerminalLayout::decode(std::string_view text) {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    try {
        const json& list = layoutMember(document, "windows");
        if (!list.is_array()) return std::nullopt;
        TerminalLayout layout;
        for (const json& w : list) {
            const json& frame = layoutMember(w, "frame");
            const json& group = layoutMember(w, "group");
            // One window with a wrong field rejects the whole layout; a group written as 1.0 is
            // not an integer and fails too. Checking kinds first also keeps the get calls from
            // throwing json's own type errors, which the catch below does not cover.
            if (!frame.is_string() || !group.is_number_integer()) return std::nullopt;
            layout.windows.push_back({frame.get<std::string>(), group.get<std::int64_t>(), nodeFrom(layoutMember(w, "root"))});
        }
        return layout;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

std::optional<TerminalLayout> TerminalLayout::load(const UserDefaults& defaults) {
    std::optional<DefaultsData> data = defaults.data(key);
    // A missing key and an unreadable value look the same to the caller.
    if (!data) return std::nullopt;
    return decode(data->bytes);
}

void TerminalLayout::save(UserDefaults& defaults) const {
    // A ratio that JSON cannot hold makes the layout unwritable: the key goes.
    for (const Window& w : windows) {
        // Walks the tree with an explicit stack; the visiting order does not matter, as one bad
        // ratio decides.
        std::vector<const Node*> open{&w.root};
        while (!open.empty()) {
            const Node* n = open.back();
            open.pop_back();
            if (const auto* s = std::get_if<Split>(&n->value)) {
                // The JSON library writes NaN and infinity as null, which nodeFrom would refuse on
                // loading. Removing the key also keeps an earlier layout from coming back in place
                // of this one.
                if (!std::isfinite(s->ratio)) {
                    defaults.remove(key);
                    return;
                }
                open.push_back(s->first.get());
                open.push_back(s->second.get());
            }
        }
    }
    defaults.set(key, DefaultsData{encoded()});
}

// For example, x 10, y 20, width 800 and height 600 give "{{10, 20}, {800, 600}}".
std::string TerminalLayout::frameText(const Frame& f) {
    return "{{" + std::to_string(f.x) + ", " + std::to_string(f.y) + "}, {" + std::to_string(f.width) + ", " +
           std::to_string(f.height) + "}}";
}

TerminalLayout::Frame TerminalLayout::frameFromText(std::string_view text) {
    double x = 0, y = 0, w = 0, h = 0;
    std::string copy(text);
    char end = 0;
    // sscanf does not report whether literal text after the last conversion matched, so the final
    // brace is read as a fifth value and compared. Text cut off before it gives a count of 4 and
    // the default Frame; anything after it is ignored.
    if (std::sscanf(copy.c_str(), " {{ %lf , %lf } , { %lf , %lf }%c", &x, &y, &w, &h, &end) != 5 || end != '}')
        return {};
    // Rounds halves away from zero, so 10.5 becomes 11 and -10.5 becomes -11; NaN and infinity
    // become 0.
    auto whole = [](double v) { return std::isfinite(v) ? static_cast<int>(std::lround(v)) : 0; };
    return {whole(x), whole(y), whole(w), whole(h)};
}
