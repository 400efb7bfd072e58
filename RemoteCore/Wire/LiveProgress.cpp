/*
 * Picks the line a phone shows first, counts the others, and packs the result into an encrypted
 * text of bounded length. The choice of headline is the base: the rest counts, the change
 * signature and the sealed text all start from it, so a new rule there shifts all three together.
 * The functions work on the record passed in and keep no state between calls.
 */
#include "RemoteCore/Wire/LiveProgress.hpp"

#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <algorithm>
#include <utility>

std::string LiveTokenBox::relayURL(const std::string& macID) {
    std::string url = Remote::VantorRelayURL::base();
    if (url.empty() || url.back() != '/') url += '/';
    url += Remote::percentEscaped(macID) + "/inbox";
    std::size_t colon = url.find("://");
    if (colon == std::string::npos) return "https://" + url;
    return (url.compare(0, colon, "ws") == 0 ? "http" : "https") + url.substr(colon);
}

std::optional<LiveProgressItem> headline(const LiveProgress& progress) {
    const LiveProgressItem* choice = nullptr;
    for (const LiveProgressItem& candidate : progress.items) {
        if (candidate.title.empty()) continue;
        if (!choice) {
            choice = &candidate;
            continue;
        }
        // The strict comparison keeps the earlier item on a tie. With done since 50, working since
        // 10 and working since 20, the second replaces the first by rank, and the third replaces
        // the second by its later time.
        bool sameStateLater = candidate.state == choice->state && candidate.since > choice->since;
        if (sameStateLater || rank(candidate.state) < rank(choice->state)) choice = &candidate;
    }
    if (!choice) return std::nullopt;
    return *choice;
}

std::pair<int, int> restCounts(const LiveProgress& progress) {
    std::optional<LiveProgressItem> head = headline(progress);
    int working = 0;
    int waiting = 0;
    for (const LiveProgressItem& item : progress.items) {
        if (head && !item.title.empty() && item.id == head->id) continue;
        if (item.state == LiveProgressState::working) ++working;
        if (item.state == LiveProgressState::waiting) ++waiting;
    }
    return {working, waiting};
}

bool hasWaiting(const LiveProgress& progress) {
    return std::any_of(progress.items.begin(), progress.items.end(),
                       [](const LiveProgressItem& item) { return item.state == LiveProgressState::waiting; });
}

bool hasUnfinished(const LiveProgress& progress) {
    return std::any_of(progress.items.begin(), progress.items.end(),
                       [](const LiveProgressItem& item) { return item.state != LiveProgressState::done; });
}

namespace {

std::string partOf(const std::optional<std::string>& text) { return text ? *text : "-"; }
std::string partOf(const std::optional<std::int64_t>& number) { return number ? std::to_string(*number) : "-"; }

}  // namespace

std::string signature(const LiveProgress& progress) {
    std::optional<LiveProgressItem> head = headline(progress);
    auto [working, waiting] = restCounts(progress);
    std::optional<LiveProgressExtra> none;
    const std::optional<LiveProgressExtra>& extra = progress.extra ? progress.extra : none;
    // The headline's since is not a part, so a change in it alone leaves the signature as it was.
    // No items and no extra give "-|-|-|-|-|-|0|0|-|-|-".
    std::vector<std::string> parts = {
        head ? head->id : "-",
        head ? std::string(rawValue(head->state)) : "-",
        partOf(head ? head->step : std::nullopt),
        partOf(head ? head->steps : std::nullopt),
        partOf(head ? head->text : std::nullopt),
        head ? head->title : "-",
        std::to_string(working),
        std::to_string(waiting),
        partOf(extra ? extra->quotaName : std::nullopt),
        partOf(extra ? extra->quotaLeft : std::nullopt),
        partOf(extra ? extra->queue : std::nullopt),
    };
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += '|';
        joined += parts[i];
    }
    return joined;
}

bool isEmpty(const LiveProgressExtra& extra) { return !extra.quotaLeft && !extra.queue; }

namespace {

// One row of the trimming table: how many user-perceived characters of the headline's title and text,
// and how many other lines, a try keeps.
struct Trim {
    std::size_t title;
    std::size_t text;
    std::size_t others;
};
// Ordered from the widest to the tightest, because the first row that fits is the one used.
constexpr Trim trims[] = {{80, 120, 20}, {48, 64, 20}, {24, 32, 20}, {24, 32, 0}};

// A line reduced to its state: what the phone counts, nothing it would show.
LiveProgressItem bare(LiveProgressState state) {
    // No title is set, so after opening, headline passes this line over while restCounts still
    // counts it.
    LiveProgressItem line;
    line.state = state;
    line.since = Clock::fromSecondsSince1970(0);
    return line;
}

}  // namespace

std::optional<std::string> sealed(const LiveProgress& progress, std::string_view key) {
    if (key.size() != SealedBox::keySize) return std::nullopt;
    std::optional<LiveProgressItem> head = headline(progress);
    std::vector<LiveProgressState> others;
    for (const LiveProgressItem& item : progress.items) {
        if (head && item.id == head->id) continue;
        // Done lines add to neither rest count, so dropping them saves room without changing the
        // counts.
        if (item.state == LiveProgressState::done) continue;
        others.push_back(item.state);
    }
    // Each try starts again from the full headline, so the cuts of one row do not add to those of
    // the row before.
    for (const Trim& trim : trims) {
        LiveProgress attempt{progress.mac, {}, progress.extra};
        if (head) {
            LiveProgressItem line = *head;
            line.title = Text::shortened(line.title, trim.title, "");
            if (line.text) line.text = Text::shortened(*line.text, trim.text, "");
            attempt.items.push_back(std::move(line));
        }
        // Only the first lines up to the row's limit go in: of 25 unfinished others, the phone can
        // count 20, or none when the last row was needed.
        for (std::size_t i = 0; i < std::min(trim.others, others.size()); ++i) attempt.items.push_back(bare(others[i]));
        std::optional<std::string> text = SealedBox::seal(attempt, key);
        // The limit applies to the sealed text, not the JSON. 2800 base64 characters hold 2100
        // bytes, and the nonce and tag take 28 of them, which leaves 2072 for the JSON.
        if (text && text->size() <= maxLiveProgressSealedLength) return text;
    }
    return std::nullopt;
}

std::optional<LiveProgress> openSealedLiveProgress(std::string_view text, std::string_view key) {
    return SealedBox::open<LiveProgress>(text, key);
}
