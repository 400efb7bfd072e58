#include "Tavrin_Kelvane/ActionLog/ActionLogLine.hpp"

#include "Tavrin_Kelvane/Queue/FinishedRows.hpp"
#include "VantorCore/Assistant/AssistantClientLabel.hpp"

#include <cctype>
#include <functional>
#include <string_view>

namespace {

using VantorStore::Action;

std::string firstPart(const std::string& detail) { return detail.substr(0, detail.find(" · ")); }

// "killed N simulator processes" with nothing after it: a forced shutdown that left no
// simulator process (with some left, ", M left" follows).
bool killedAllSimulators(std::string_view detail) {
    constexpr std::string_view head = "killed ";
    constexpr std::string_view tail = " simulator processes";
    if (!detail.starts_with(head) || !detail.ends_with(tail) || detail.size() <= head.size() + tail.size()) return false;
    const std::string_view count = detail.substr(head.size(), detail.size() - head.size() - tail.size());
    for (const char c : count) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The free space of a low-disk entry ("12.3 GB free") in the log's words.
std::string freeSpace(const std::string& detail) {
    constexpr std::string_view tail = " GB free";
    if (!detail.ends_with(tail)) return detail;
    return "свободно " + detail.substr(0, detail.size() - tail.size()) + " ГБ";
}

// The number a detail begins with ("3 work folders removed" gives "3"), else the detail.
std::string leadingCount(const std::string& detail) {
    std::size_t digits = 0;
    while (digits < detail.size() && std::isdigit(static_cast<unsigned char>(detail[digits]))) ++digits;
    return digits ? detail.substr(0, digits) : detail;
}

struct LogRow {
    std::string_view kind;
    std::function<bool(const Action&)> holds;  // none: always
    std::function<std::string(const Action&)> sentence;
};

const std::vector<LogRow>& logRows() {
    static const std::vector<LogRow> table{
        {"stop_ai_process", [](const Action& a) { return a.actor == "ai"; },
         [](const Action& a) { return "ИИ остановил: " + a.name + " — " + a.detail; }},
        {"stop_ai_process", {}, [](const Action& a) { return "Остановлено: " + a.name; }},
        {"quit_app", [](const Action& a) { return a.detail.starts_with("force"); },
         [](const Action& a) { return "Закрыто принудительно: " + a.name; }},
        {"quit_app", {}, [](const Action& a) { return "Закрыто: " + a.name; }},
        {"declined", {}, [](const Action& a) { return "Оставлено: " + a.name; }},
        {"suggested", {}, [](const Action& a) { return "ИИ предложил закрыть: " + a.name; }},
        {"cleanup", {}, [](const Action& a) { return "Очищено: " + a.name + " (" + firstPart(a.detail) + ")"; }},
        {"cleanup_suggested", {}, [](const Action& a) { return "ИИ предложил очистить: " + a.name; }},
        {"uninstall", [](const Action& a) { return a.detail.find(" deleted, ") != std::string::npos; },
         [](const Action& a) { return "Удалено навсегда: " + a.name + " (" + firstPart(a.detail) + ")"; }},
        {"uninstall", {}, [](const Action& a) { return "Удалено в Корзину: " + a.name + " (" + firstPart(a.detail) + ")"; }},
        {"quit_ignored", {}, [](const Action& a) { return "Не закрылась: " + a.name; }},
        {"self_update", {}, [](const Action& a) { return "Tavrin Kelvane обновлён: " + firstPart(a.detail); }},
        {"term_host_restart", {}, [](const Action& a) { return "Сервер сессий перезапущен: " + a.detail; }},
        {"uninstall_suggested", {}, [](const Action& a) { return "ИИ предложил удалить: " + a.name; }},
        {"simulator_shutdown", {}, [](const Action& a) { return "Симулятор выключен: " + a.name; }},
        {"guard_slowed", {}, [](const Action& a) { return "Ridero RE приторможены (процессов: " + a.name + ")"; }},
        {"guard_restored", {}, [](const Action&) { return std::string("Ridero RE снова на полной скорости"); }},
        {"guard_paused", {}, [](const Action& a) { return "На паузе, памяти нет: " + a.name; }},
        {"guard_resumed", {}, [](const Action& a) { return "Снова идёт: " + a.name; }},
        {"guard_ceiling", {}, [](const Action& a) { return "Закрыто лимитом памяти: " + a.name; }},
        {"remote_call", {}, [](const Action& a) { return assistantClientLabel(a.detail) + ": " + a.name; }},
        {"remote_read", {}, [](const Action& a) { return assistantClientLabel(a.detail) + " смотрит: " + a.name; }},
        {"remote_revoked", {}, [](const Action& a) { return "Подключение Claude закрыто: " + a.detail; }},
        {"screen_open", {}, [](const Action& a) { return "Экран этого Mac открыт: " + a.name; }},
        {"screen_close", {}, [](const Action& a) { return "Экран этого Mac закрыт: " + a.name; }},
        {"vpn_up", {}, [](const Action& a) { return "VPN подключён: " + a.name; }},
        {"vpn_drop", {}, [](const Action& a) { return "VPN отключился: " + a.name; }},
        {"simulators_shutdown",
         [](const Action& a) { return a.detail.ends_with("done") || killedAllSimulators(a.detail); },
         [](const Action&) { return std::string("Симуляторы выключены"); }},
        {"simulators_shutdown", {}, [](const Action& a) { return "Симуляторы не выключились: " + a.detail; }},
        // Kinds this system logs beyond the table above, each with its own sentence.
        {"moved", {}, [](const Action& a) { return "Перенесено на другой диск: " + a.name + " (" + a.detail + ")"; }},
        {"moved_back", {}, [](const Action& a) { return "Возвращено на Mac: " + a.name + " (" + a.detail + ")"; }},
        {"move_linked", {}, [](const Action& a) { return "Снова на диске «" + a.detail + "»: " + a.name; }},
        {"move_fallback", {}, [](const Action& a) { return "Диск «" + a.detail + "» отключён, пока на Mac: " + a.name; }},
        {"move_suggested", {}, [](const Action& a) { return "ИИ предложил перенести: " + a.name; }},
        {"trash_file", {}, [](const Action& a) { return "В Корзину: " + a.name + " (" + firstPart(a.detail) + ")"; }},
        {"disk_low", {}, [](const Action& a) { return "Мало места на диске «" + a.name + "»: " + freeSpace(a.detail); }},
        {"document_set_aside", {}, [](const Action& a) { return "Нечитаемый файл отложен: " + a.name; }},
        {"guard_refused", {}, [](const Action& a) { return "Сторож не смог (" + a.name + "): " + a.detail; }},
        {"quit_refused", {}, [](const Action& a) { return "Не закрыто: " + a.name + " — " + a.detail; }},
        {"proposal_answer", [](const Action& a) { return a.detail.starts_with("quit"); },
         [](const Action& a) { return "Ответ с iPhone — закрыть: " + a.name; }},
        {"proposal_answer", {}, [](const Action& a) { return "Ответ с iPhone — оставить: " + a.name; }},
        {"terminal_input", {}, [](const Action& a) { return "Ввод в терминал с " + a.detail + ": " + a.name; }},
        {"connect", {}, [](const Action& a) { return "Подключено: " + a.name; }},
        {"disconnect", {}, [](const Action& a) { return "Отключено: " + a.name; }},
        {"remote_grants_failed", {}, [](const Action& a) { return "Разрешения Claude не сохранились: " + a.name; }},
        {"simulators_restarted", {}, [](const Action&) { return std::string("Служба симуляторов перезапущена"); }},
        {"runner_job_start", {}, [](const Action& a) { return "Задача с " + a.name + " запущена: " + firstPart(a.detail); }},
        {"runner_job_pause", {}, [](const Action& a) { return "Задача с " + a.name + " на паузе: " + firstPart(a.detail); }},
        {"runner_job_resume", {}, [](const Action& a) { return "Задача с " + a.name + " продолжена: " + firstPart(a.detail); }},
        {"runner_job_end", {}, [](const Action& a) { return "Задача с " + a.name + " закончилась: " + firstPart(a.detail); }},
        {"runner_job_scope", {}, [](const Action& a) { return "Задача с " + a.name + " в своей группе: " + firstPart(a.detail); }},
        {"runner_no_scope", {}, [](const Action&) {
             return std::string("Нет пользовательского systemd: задачи с других Mac идут без своей группы, "
                                "лимит памяти держит Kelvane");
         }},
        {"runner_cleanup", {}, [](const Action& a) { return "Убраны рабочие папки задач с других Mac: " + leadingCount(a.detail); }},
        {"net_failover", {}, [](const Action& a) { return "Интернет-сторож переключил на: " + a.name; }},
        {"net_back", {}, [](const Action& a) { return "Интернет-сторож вернул на: " + a.name; }},
        {"net_manual", {}, [](const Action& a) { return "Подключение выбрано вручную: " + a.name; }},
        {"net_allDown", {}, [](const Action&) { return std::string("Интернета нет ни на одном подключении"); }},
        {"net_restored", {}, [](const Action& a) { return "Интернет вернулся: " + a.name; }},
        {"net_pause", {}, [](const Action&) { return std::string("Интернет-сторож на паузе"); }},
        {"net_resume", {}, [](const Action&) { return std::string("Интернет-сторож снова работает"); }},
        {"net_pin", {}, [](const Action& a) { return "Подключение закреплено: " + a.name; }},
        {"net_unpin", {}, [](const Action& a) { return "Подключение откреплено: " + a.name; }},
        {"nettrail_on", {}, [](const Action&) { return std::string("Сетевой след включён"); }},
        {"nettrail_off", {}, [](const Action&) { return std::string("Сетевой след выключен"); }},
        {"nettrail_deleted", {}, [](const Action&) { return std::string("Сетевой след удалён"); }},
        {"nettrail_stalled", {}, [](const Action&) { return std::string("Сборщик сетевого следа не отвечал: перезапущен"); }},
        {"nettrail_crash", {}, [](const Action& a) { return "Сборщик сетевого следа упал: " + a.detail; }},
        {"nettrail_killed", {}, [](const Action& a) { return "Сборщик сетевого следа остановлен: " + a.detail; }},
        {"nettrail_tampered", {}, [](const Action&) {
             return std::string("Список знакомых владельцев сети изменили не через Kelvane");
         }},
    };
    return table;
}

}  // namespace

std::string actionLogSentence(const Action& action) {
    for (const LogRow& row : logRows()) {
        if (row.kind == action.kind && (!row.holds || row.holds(action))) return row.sentence(action);
    }
    return action.kind + ": " + action.name;
}

std::string actionLogLine(const Action& action, Date now, const QLocale& locale) {
    return FinishedRows::endText(action.date, now, locale) + " · " + actionLogSentence(action);
}

const std::set<std::string>& serviceActionKinds() {
    static const std::set<std::string> kinds{"term_host_restart", "remote_read"};
    return kinds;
}
