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
