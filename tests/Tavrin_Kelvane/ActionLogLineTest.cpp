/*
 * Checks the Russian text that the action log shows for a logged action. The helper entry builds
 * an action at a fixed local time, and the first test sends a table of them through
 * actionLogSentence and compares each result with the exact wording. The second test goes through
 * actionLogLine, which puts the time, and for an earlier day the date as well, in front of that
 * sentence. The current time and the locale are both handed in or set by the test, so the expected
 * strings do not depend on the day of the run.
 */
#include "TavrinDesign/Appearances.hpp"
#include "Tavrin_Kelvane/ActionLog/ActionLogLine.hpp"

#include <QDateTime>

#include <gtest/gtest.h>

namespace actionLogLineTest {
namespace {

using VantorStore::Action;

// Builds a date from wall-clock parts. QDateTime takes them as local time when no zone is given,
// so the "09:30" expected further down holds in whatever zone the test machine runs.
Date localDate(int year, int month, int day, int hour, int minute) {
    const QDateTime at(QDate(year, month, day), QTime(hour, minute));
    return Clock::fromSecondsSince1970(static_cast<double>(at.toSecsSinceEpoch()));
}

// The parameters run from what rows vary most to what they vary least, so a row can stop after the
// name. An omitted detail is empty and an omitted actor is "owner"; a row about the AI has to pass
// the detail too, even an empty one, to reach the actor.
Action entry(std::string kind, std::string name, std::string detail = "", std::string actor = "owner") {
    // The braces fill Action by position, and that order differs from the parameters: the actor
    // comes before the kind, and the name after the number. The four texts have the same type, so
    // swapping two of them would still compile.
    return {localDate(2026, 12, 17, 9, 30), std::move(actor), std::move(kind), 42, std::move(name), std::move(detail)};
}

// The rows pin how the detail steers a sentence. For a cleanup the part before the first " · " is
// kept: "1.2 GB · 3 items" gives "(1.2 GB)", and an empty detail leaves "()". For a quit the
// detail must begin with "force", so "force · menu" reads as forced while "menu · force" does not.
// Matching is case-sensitive where an uninstall looks for "deleted": "2 Deleted" gives the
// sentence about the Trash.
TEST(ActionLogLine, EveryKindHasItsSentence) {
    // One row: the action to describe and the whole sentence expected for it, punctuation and
    // trailing spaces included.
    struct Case {
        Action action;
        const char* sentence;
    };
    // Near misses sit beside the rows they resemble, so a looser match shows up as a failure.
    // "done" means the simulators went down, but "done " with a trailing space does not; "killed 0
    // simulator processes" counts as success, while the same text without a number, or with ", 1
    // left" after it, is quoted back as a failure. A kind that is not recognised comes out as
    // kind, colon, name: "Quit_app" with a capital gives "Quit_app: Firefox", and two empty texts
    // give ": ".
    const Case cases[] = {
        {entry("stop_ai_process", "node", "SIGTERM: runaway", "ai"), "ИИ остановил: node — SIGTERM: runaway"},
        {entry("stop_ai_process", "node", "", "ai"), "ИИ остановил: node — "},
        {entry("stop_ai_process", "node", "SIGTERM: runaway", "owner"), "Остановлено: node"},
        {entry("stop_ai_process", "node", "SIGTERM", "Claude"), "Остановлено: node"},
        {entry("quit_app", "Firefox", "force · menu"), "Закрыто принудительно: Firefox"},
        {entry("quit_app", "Firefox", "forced"), "Закрыто принудительно: Firefox"},
        {entry("quit_app", "Firefox", "menu"), "Закрыто: Firefox"},
        {entry("quit_app", "Firefox", "menu · force"), "Закрыто: Firefox"},
        {entry("declined", "Slack"), "Оставлено: Slack"},
        {entry("suggested", "Slack"), "ИИ предложил закрыть: Slack"},
        {entry("cleanup", "npm cache", "1.2 GB · 3 items"), "Очищено: npm cache (1.2 GB)"},
        {entry("cleanup", "npm cache"), "Очищено: npm cache ()"},
        {entry("cleanup_suggested", "npm cache"), "ИИ предложил очистить: npm cache"},
        {entry("uninstall", "Zoom", "300 MB · 2 deleted, 1 kept"), "Удалено навсегда: Zoom (300 MB)"},
        {entry("uninstall", "Zoom", "300 MB · 2 Deleted, 1 kept"), "Удалено в Корзину: Zoom (300 MB)"},
        {entry("uninstall", "Zoom", "300 MB"), "Удалено в Корзину: Zoom (300 MB)"},
        {entry("quit_ignored", "Editor", "after 6 s"), "Не закрылась: Editor"},
        {entry("self_update", "Tavrin Kelvane", "2.1 · from 2.0"), "Tavrin Kelvane обновлён: 2.1"},
        {entry("term_host_restart", "host", "crashed"), "Сервер сессий перезапущен: crashed"},
        {entry("uninstall_suggested", "Zoom"), "ИИ предложил удалить: Zoom"},
        {entry("simulator_shutdown", "iPhone 15", "by the owner"), "Симулятор выключен: iPhone 15"},
        {entry("guard_slowed", "4"), "Ridero RE приторможены (процессов: 4)"},
        {entry("guard_restored", "4"), "Ridero RE снова на полной скорости"},
        {entry("guard_paused", "clang"), "На паузе, памяти нет: clang"},
        {entry("guard_resumed", "clang", "owner"), "Снова идёт: clang"},
        {entry("guard_ceiling", "clang"), "Закрыто лимитом памяти: clang"},
        {entry("remote_call", "stop", "claude-code"), "claude-code: stop"},
        {entry("remote_call", "stop", "CLAUDE Code"), "CLAUDE Code: stop"},
        {entry("remote_call", "stop"), "Claude: stop"},
        {entry("remote_read", "status"), "Claude смотрит: status"},
        {entry("remote_read", "status", "Claude Desktop"), "Claude Desktop смотрит: status"},
        {entry("remote_read", "status", "cursor"), "Claude (cursor) смотрит: status"},
        {entry("remote_revoked", "phone", "token expired"), "Подключение Claude закрыто: token expired"},
        {entry("screen_open", "iPad"), "Экран этого Mac открыт: iPad"},
        {entry("screen_close", "iPad"), "Экран этого Mac закрыт: iPad"},
        {entry("vpn_up", "wg0"), "VPN подключён: wg0"},
        {entry("vpn_drop", "wg0"), "VPN отключился: wg0"},
        {entry("simulators_shutdown", "Simulator", "done"), "Симуляторы выключены"},
        {entry("simulators_shutdown", "Simulator", "shutdown done"), "Симуляторы выключены"},
        {entry("simulators_shutdown", "Simulator", "done "), "Симуляторы не выключились: done "},
        {entry("simulators_shutdown", "Simulator", "timed out"), "Симуляторы не выключились: timed out"},
        // A forced shutdown that left nothing running did shut the simulators down.
        {entry("simulators_shutdown", "Simulator", "killed 3 simulator processes"), "Симуляторы выключены"},
        {entry("simulators_shutdown", "Simulator", "killed 0 simulator processes"), "Симуляторы выключены"},
        {entry("simulators_shutdown", "Simulator", "killed 3 simulator processes, 1 left"),
         "Симуляторы не выключились: killed 3 simulator processes, 1 left"},
        {entry("simulators_shutdown", "Simulator", "killed  simulator processes"),
         "Симуляторы не выключились: killed  simulator processes"},
        // The kinds logged beyond those, as their writers fill them in: none falls back to its key.
        {entry("moved", "Xcode caches", "2048 MB \u2192 Archive"), "Перенесено на другой диск: Xcode caches (2048 MB \u2192 Archive)"},
        {entry("moved_back", "Xcode caches", "2048 MB \u2190 Archive"), "Возвращено на Mac: Xcode caches (2048 MB \u2190 Archive)"},
        {entry("move_linked", "Xcode caches", "Archive"), "Снова на диске «Archive»: Xcode caches"},
        {entry("move_fallback", "Xcode caches", "Archive"), "Диск «Archive» отключён, пока на Mac: Xcode caches"},
        {entry("move_suggested", "Xcode caches, npm cache", "low disk", "ai"), "ИИ предложил перенести: Xcode caches, npm cache"},
        {entry("trash_file", "big.iso", "4.2 GB · /home/o/big.iso"), "В Корзину: big.iso (4.2 GB)"},
        {entry("disk_low", "root", "3.5 GB free"), "Мало места на диске «root»: свободно 3.5 ГБ"},
        {entry("disk_low", "root", "odd"), "Мало места на диске «root»: odd"},
        {entry("document_set_aside", "queue.json", "could not be decoded; kept as queue.json.bad-1"),
         "Нечитаемый файл отложен: queue.json"},
        {entry("guard_refused", "demote", "pid 7: gone"), "Сторож не смог (demote): pid 7: gone"},
        {entry("quit_refused", "Editor", "owner's document"), "Не закрыто: Editor — owner's document"},
        {entry("proposal_answer", "Slack", "quit, iPhone"), "Ответ с iPhone — закрыть: Slack"},
        {entry("proposal_answer", "Slack", "keep, iPhone"), "Ответ с iPhone — оставить: Slack"},
        {entry("terminal_input", "build", "iPhone"), "Ввод в терминал с iPhone: build"},
        {entry("connect", "Claude"), "Подключено: Claude"},
        {entry("disconnect", "Claude"), "Отключено: Claude"},
        {entry("remote_grants_failed", "stop", "disk full"), "Разрешения Claude не сохранились: stop"},
        {entry("simulators_restarted", "CoreSimulatorService", "simulator service restarted"),
         "Служба симуляторов перезапущена"},
        {entry("runner_job_start", "Studio", "make test"), "Задача с Studio запущена: make test"},
        {entry("runner_job_pause", "Studio", "make test \u00b7 owner"), "Задача с Studio на паузе: make test"},
        {entry("runner_job_resume", "Studio", "make test \u00b7 paused 40 s in all"),
         "Задача с Studio продолжена: make test"},
        {entry("runner_job_end", "Studio", "make test \u00b7 exited"), "Задача с Studio закончилась: make test"},
        {entry("runner_job_scope", "Studio", "guest-1.scope \u00b7 8589934592 \u00b7 512"),
         "Задача с Studio в своей группе: guest-1.scope"},
        {entry("runner_no_scope", "runner", "no user service manager"),
         "Нет пользовательского systemd: задачи с других Mac идут без своей группы, лимит памяти держит Kelvane"},
        {entry("runner_cleanup", "runner", "3 work folders removed"), "Убраны рабочие папки задач с других Mac: 3"},
        {entry("net_failover", "Phone hotspot"), "Интернет-сторож переключил на: Phone hotspot"},
        {entry("net_back", "Office"), "Интернет-сторож вернул на: Office"},
        {entry("net_manual", "Office"), "Подключение выбрано вручную: Office"},
        {entry("net_allDown", ""), "Интернета нет ни на одном подключении"},
        {entry("net_restored", "Office"), "Интернет вернулся: Office"},
        {entry("net_pause", "", "iPhone 30 min"), "Интернет-сторож на паузе"},
        {entry("net_resume", "", "iPhone"), "Интернет-сторож снова работает"},
        {entry("net_pin", "Office", "iPhone"), "Подключение закреплено: Office"},
        {entry("net_unpin", "Office", "iPhone"), "Подключение откреплено: Office"},
        {entry("nettrail_on", "network trail"), "Сетевой след включён"},
        {entry("nettrail_off", "network trail"), "Сетевой след выключен"},
        {entry("nettrail_deleted", "network trail"), "Сетевой след удалён"},
        {entry("nettrail_stalled", "network trail", "no health for 5 min"), "Сборщик сетевого следа не отвечал: перезапущен"},
        {entry("nettrail_crash", "network trail", "exit 1"), "Сборщик сетевого следа упал: exit 1"},
        {entry("nettrail_killed", "network trail", "signal 9"), "Сборщик сетевого следа остановлен: signal 9"},
        {entry("nettrail_tampered", "network trail"), "Список знакомых владельцев сети изменили не через Kelvane"},
        {entry("Quit_app", "Firefox", "menu"), "Quit_app: Firefox"},
        {entry("network_trail", "curl"), "network_trail: curl"},
        {entry("", ""), ": "},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The kind and
        // detail are printed because many rows share a kind and differ just in the detail.
        EXPECT_EQ(actionLogSentence(c.action), c.sentence) << c.action.kind << " / " << c.action.detail;
    }
}

TEST(ActionLogLine, TodayShowsTheTimeAloneEarlierDaysTheDateToo) {
    // This has to be a named variable: it lives to the end of the test, so the calls below that
    // pass no locale run while it exists. An unnamed temporary would be destroyed at the end of
    // this statement.
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    // Half an hour after the time that entry stamps on its actions, on the same day, so the first
    // line is expected without a date.
    const Date now = localDate(2026, 12, 17, 10, 0);
    const Action today = entry("declined", "Slack");
    EXPECT_EQ(actionLogLine(today, now), "09:30 · Оставлено: Slack");
    Action yesterday = today;
    // The evening before is just 10 hours and 1 minute before now. The date must appear all the
    // same, which shows that the calendar day decides and not whether 24 hours have passed.
    yesterday.date = localDate(2026, 12, 16, 23, 59);
    EXPECT_EQ(actionLogLine(yesterday, now), "16 дек. 23:59 · Оставлено: Slack");
    // A locale passed in replaces the default for the date and the clock, turning 23:59 into 11:59
    // PM. The sentence itself stays Russian, since it does not come from the locale.
    const std::string english = actionLogLine(yesterday, now, TavrinDesignTest::english());
    EXPECT_EQ(english, "16 Dec 11:59 PM · Оставлено: Slack") << english;
}

}  // namespace
}  // namespace actionLogLineTest
