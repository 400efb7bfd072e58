/*
 * Turns a monitor page into one list of disk rows, worst first, and sums up verdicts. The page's
 * lists are mapped to rows one after another, then a stable sort by verdict sets the final order.
 * The verdict words sit in one table that is read in both directions, so writing and parsing a
 * word cannot drift apart.
 */
#include "RemoteCore/Wire/DiskHealthRow.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <algorithm>
#include <utility>

namespace {

using Verdict = DiskHealthRow::Verdict;

constexpr std::pair<Verdict, std::string_view> verdictWords[] = {
    {Verdict::fail, "fail"},
    {Verdict::watch, "watch"},
    {Verdict::ok, "ok"},
    {Verdict::unknown, "unknown"},
};

// The machine's word when it is one of ours, else the rule read from the figures.
Verdict verdictOr(const std::optional<std::string>& word, Verdict fromFigures) {
    if (word) {
        // A word outside the table does not become unknown; the verdict from the figures is used
        // as if no word had come.
        if (std::optional<Verdict> sent = DiskHealthRow::verdictFrom(*word)) return *sent;
    }
    return fromFigures;
}

}  // namespace

std::string_view DiskHealthRow::rawValue(Verdict verdict) { return RawNames::nameOf(verdictWords, verdict); }

std::optional<Verdict> DiskHealthRow::verdictFrom(std::string_view raw) { return RawNames::valueOf(verdictWords, raw); }

std::vector<DiskHealthRow> DiskHealthRow::rows(const RemoteMonitor& monitor) {
    std::vector<DiskHealthRow> out;
    for (const RemoteDrive& d : monitor.drives) {
        // Failing wins at any wear; otherwise 80 percent used gives watch and 79 gives ok.
        const Verdict figures = d.failing ? Verdict::fail : d.percentUsed >= 80 ? Verdict::watch : Verdict::ok;
        out.push_back({d.diskID.value_or("ssd:" + d.name), d.name, verdictOr(d.verdict, figures), d.reason, d});
    }
    for (const RemoteHDD& h : monitor.hdds.value_or(std::vector<RemoteHDD>{})) {
        // A hard disk that is neither failing nor warning is ok only when all four of these hold,
        // else unknown.
        const bool counted = h.passed && h.reallocated && h.pending && h.uncorrectable;
        const Verdict figures = h.failing ? Verdict::fail
                                : h.warning ? Verdict::watch
                                : counted   ? Verdict::ok
                                            : Verdict::unknown;
        out.push_back({h.diskID.value_or("hdd:" + h.id), h.name, verdictOr(h.verdict, figures), h.reason, h});
    }
    for (const std::string& name : monitor.hddsWaiting.value_or(std::vector<std::string>{})) {
        out.push_back({"waiting:" + name, name, Verdict::unknown, std::nullopt, Waiting{}});
    }
    for (const std::string& name : monitor.noSMART.value_or(std::vector<std::string>{})) {
        out.push_back({"none:" + name, name, Verdict::unknown, std::nullopt, NoSMART{}});
    }
    // Verdicts compare by their position in the enum, so moving an enumerator changes the order of
    // the page.
    std::stable_sort(out.begin(), out.end(), [](const DiskHealthRow& a, const DiskHealthRow& b) { return a.verdict < b.verdict; });
    return out;
}

std::optional<Verdict> DiskHealthRow::worst(const std::vector<DiskHealthRow>& rows) {
    if (rows.empty()) return std::nullopt;
    // Unknown outranks ok here, unlike in the row order: one ok disk and one waiting disk sum up
    // to unknown, though the ok row is listed first.
    for (Verdict v : {Verdict::fail, Verdict::watch, Verdict::unknown}) {
        if (std::any_of(rows.begin(), rows.end(), [v](const DiskHealthRow& r) { return r.verdict == v; })) return v;
    }
    return Verdict::ok;
}

namespace DiskTroubleLine {

std::optional<std::string> level(const std::optional<std::vector<RemoteDiskTrouble>>& trouble) {
    if (!trouble || trouble->empty()) return std::nullopt;
    const bool failing = std::any_of(trouble->begin(), trouble->end(), [](const RemoteDiskTrouble& t) { return t.level == "fail"; });
    return failing ? "fail" : "watch";
}

}  // namespace DiskTroubleLine
