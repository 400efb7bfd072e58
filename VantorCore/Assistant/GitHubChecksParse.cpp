/*
 * Reads the pull requests out of a GraphQL answer and picks those needing attention. `parse` walks
 * down to the node list, `checkOf` validates each node and `stateOf` classifies its checks. The
 * lookup helpers return null for whatever is absent, so a broken path needs testing only at its
 * end. A wrong outer shape voids the answer, while a node lacking a field is merely dropped.
 */
#include "VantorCore/Assistant/GitHubChecks.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace GitHubChecks {

namespace {

using nlohmann::json;

constexpr std::string_view siteRoot = "https://github.com/";

// The member `name` of `value` when both are objects of that shape, else null.
const json* object(const json* value, const char* name) {
    // Accepting null lets calls be nested: one missing level makes every outer call return null
    // too.
    if (!value || !value->is_object()) return nullptr;
    auto found = value->find(name);
    return found != value->end() && found->is_object() ? &*found : nullptr;
}

// A member holding JSON null is still found, so callers must check the type of what they get.
const json* member(const json& value, const char* name) {
    auto found = value.find(name);
    return found != value.end() ? &*found : nullptr;
}

PullRequestCheck::State stateOf(const json& node) {
    const json* commits = object(&node, "commits");
    const json* nodes = commits ? member(*commits, "nodes") : nullptr;
    if (!nodes || !nodes->is_array() || nodes->empty()) return PullRequestCheck::State::none;
    // The last node is taken as the newest commit. A commit without a rollup object ends as
    // `none`, not as passed or failed.
    const json* rollup = object(object(&nodes->back(), "commit"), "statusCheckRollup");
    const json* state = rollup ? member(*rollup, "state") : nullptr;
    if (!state || !state->is_string()) return PullRequestCheck::State::none;
    const std::string& text = state->get_ref<const std::string&>();
    if (text == "SUCCESS") return PullRequestCheck::State::passed;
    if (text == "FAILURE" || text == "ERROR") return PullRequestCheck::State::failed;
    if (text == "PENDING" || text == "EXPECTED") return PullRequestCheck::State::running;
    return PullRequestCheck::State::none;
}

std::optional<PullRequestCheck> checkOf(const json& node) {
    const json* number = member(node, "number");
    const json* title = member(node, "title");
    const json* url = member(node, "url");
    const json* repository = object(&node, "repository");
    const json* name = repository ? member(*repository, "nameWithOwner") : nullptr;
    if (!number || !number->is_number_integer() || !title || !title->is_string() || !url || !url->is_string() ||
        !name || !name->is_string())
        return std::nullopt;
    // Non-negative numbers are parsed as unsigned, and one above INT64_MAX would not fit the
    // signed field.
    if (number->is_number_unsigned() && number->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
    const std::string& address = url->get_ref<const std::string&>();
    // The root's trailing slash matters: without it, a longer host name beginning with the same
    // text would match.
    if (address.rfind(siteRoot, 0) != 0) return std::nullopt;
    return PullRequestCheck{name->get<std::string>(), number->get<std::int64_t>(), title->get<std::string>(), address,
                            stateOf(node)};
}

}  // namespace

std::optional<std::vector<PullRequestCheck>> parse(std::string_view answer) {
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // ends in the empty result below.
    const json document = json::parse(answer, nullptr, false);
    const json* pullRequests = object(object(object(&document, "data"), "viewer"), "pullRequests");
    const json* nodes = pullRequests ? member(*pullRequests, "nodes") : nullptr;
    if (!nodes || !nodes->is_array()) return std::nullopt;
    std::vector<PullRequestCheck> checks;
    for (const json& node : *nodes) {
        if (!node.is_object()) return std::nullopt;
        if (std::optional<PullRequestCheck> check = checkOf(node)) checks.push_back(std::move(*check));
    }
    return checks;
}

// One pass per state keeps the input order within each group: running A, failed B, running C
// becomes B, A, C. Passed and `none` entries are left out.
std::vector<PullRequestCheck> attention(const std::vector<PullRequestCheck>& checks) {
    std::vector<PullRequestCheck> picked;
    for (PullRequestCheck::State wanted : {PullRequestCheck::State::failed, PullRequestCheck::State::running})
        for (const PullRequestCheck& check : checks)
            if (check.state == wanted) picked.push_back(check);
    return picked;
}

}  // namespace GitHubChecks
