/*
 * Checks when NetGuardLine shows itself, what it says and that a click reaches its callback. The
 * controller runs in preview mode and gets each status through preview(); the line follows it and
 * takes the time from a callback that reads the test's own now.
 */
#include "EventLoop.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardLine.hpp"
#include "ViewRender.hpp"

#include <gtest/gtest.h>

namespace netGuardLineTest {
namespace {

// Only a metered link gets usage, so an unmetered one has no byte count to show.
NetGuardLinkStatus link(const std::string& id, const std::string& name, bool metered, std::uint64_t episode) {
    NetGuardLinkStatus l;
    l.service = {id, name, id, true, false};
    l.enabled = true;
    l.metered = metered;
    if (metered) {
        NetGuardUsage usage;
        usage.month = "2026-12";
        usage.episodeBytes = episode;
        l.usage = usage;
    }
    return l;
}


TEST(NetGuardLine, ShowsOnlyWhileTheGuardIsOnAndItsStateNeedsTheOwner) {
    NetGuardController::Options options;
    options.preview = true;
    NetGuardController guardian(options);
    Date now = Clock::fromSecondsSince1970(1'780'000'000);
    QWidget frame;
    int opened = 0;
    NetGuardLine line(guardian, [&] { ++opened; }, [&] { return now; }, &frame);

    NetGuardStatus status;
    status.paused = true;  // but the guard is off
    guardian.preview(status, {}, {});
    EXPECT_FALSE(line.shown());
    struct Case {
        std::function<void(NetGuardStatus&)> set;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {[](NetGuardStatus& s) { s.active = "w0"; }, std::nullopt},
        {[](NetGuardStatus&) {}, std::nullopt},  // still looking: "Проверяю подключения…"
        {[](NetGuardStatus& s) { s.paused = true; }, "Сторож на паузе: подключение выбирает система."},
        {[](NetGuardStatus& s) { s.active = "b0", s.onBackup = true, s.since = Clock::fromSecondsSince1970(1'780'000'000); },
         "На запасном: «ISP two», 0 мин · 12 МБ"},
    };
    // One line goes through all the rows, so it must also hide or reappear as the status changes.
    for (const Case& c : cases) {
        NetGuardStatus s;
        s.enabled = true;
        s.links = {link("w0", "ISP one", false, 0), link("b0", "ISP two", true, 12'000'000)};
        c.set(s);
        guardian.preview(s, {}, {});
        EXPECT_EQ(line.shown() ? std::optional(line.shown()->text) : std::nullopt, c.text);
        // The frame is never shown, so isVisible() alone would stay false; isHidden() tells
        // whether the line itself was hidden.
        EXPECT_EQ(line.isVisible() || !line.isHidden(), c.text.has_value());
    }
    // On the backup link the minutes and the bytes follow each new status.
    now = Clock::fromSecondsSince1970(1'780'000'000 + 125);
    // Copied from the current status, so since stays at the start: 125 seconds later the line says
    // 2 minutes. The clock is moved first, because the text is checked right after preview().
    NetGuardStatus later = guardian.status();
    later.links[1].usage->episodeBytes = 13'500'000;
    guardian.preview(later, {}, {});
    EXPECT_EQ(line.shown()->text, "На запасном: «ISP two», 2 мин · 13,5 МБ");
    EXPECT_EQ(line.shown()->symbol, "arrow.triangle.branch");
    line.click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(line.toolTip(), "Открыть настройки интернет-сторожа");
}

TEST(NetGuardLine, RendersPaused) {
    NetGuardController::Options options;
    options.preview = true;
    NetGuardController guardian(options);
    NetGuardStatus status;
    status.enabled = true;
    status.paused = true;
    guardian.preview(status, {}, {});
    // Both callbacks are empty here: nothing clicks the line, and the paused text holds no
    // minutes.
    renderView("netguard-line", 300, [&](QWidget& frame) { return new NetGuardLine(guardian, {}, {}, &frame); });
}

}  // namespace
}  // namespace netGuardLineTest
